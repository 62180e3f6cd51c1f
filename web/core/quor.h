// Everything a web route needs from the web runtime: settings, query, links, the gate,
// the API client and the answer writers.
#pragma once

#include "common/sbuf.h"
#include "web/core/api_client.h"
#include "web/core/card_style.h"
#include "web/core/config.h"
#include "web/core/gate.h"
#include "web/core/http_client.h"
#include "web/core/links.h"
#include "web/core/out.h"
#include "web/core/post_guard.h"
#include "web/core/query.h"
#include "web/core/throttle.h"
