// Everything an API route needs from the core runtime: settings, directories and files,
// the request, JSON responses, text helpers and the string builder.
#pragma once

#include "api/core/config.h"
#include "api/core/files.h"
#include "api/core/request.h"
#include "api/core/response.h"
#include "api/core/text.h"
#include "common/json.h"
#include "common/sbuf.h"
