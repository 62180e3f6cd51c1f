// Everything an API route needs from the core runtime: settings, directories and files,
// the request, JSON responses, text helpers and the string builder.
#pragma once

#include "config.h"
#include "files.h"
#include "hooks.h"
#include "json.h"
#include "request.h"
#include "response.h"
#include "sbuf.h"
#include "text.h"
