// Everything a web route needs from the web runtime: settings, query, links, the gate,
// the API client and the answer writers.
#pragma once

#include "api_client.h"
#include "card_style.h"
#include "config.h"
#include "gate.h"
#include "http_client.h"
#include "links.h"
#include "out.h"
#include "query.h"
#include "sbuf.h"
