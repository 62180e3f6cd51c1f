// Demo: everything one running dravel-demo serves from, and the functions that add each
// group of endpoints to the HTTP server. Handlers run on several threads at once: the
// catalogue, links and account never change after start-up; the store, the control state
// and the jobs lock themselves.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "demo/account.h"
#include "demo/catalogue.h"
#include "demo/chaos.h"
#include "demo/control.h"
#include "demo/jobs.h"
#include "demo/links.h"
#include "demo/options.h"
#include "demo/store.h"

namespace httplib {
class Server;
struct Response;
}  // namespace httplib

namespace demo {

struct Demo {
  explicit Demo(DemoOptions o) : options(std::move(o)), store(options.state_file) {
    if (options.chaos) chaos = std::make_unique<Chaos>(*options.chaos);
  }

  DemoOptions options;
  Catalogue catalogue;
  Links links;
  Account account;
  KeyValueStore store;
  Control control;
  TranscodeJobs jobs;
  std::string home_page;         // the GetHomePage reply, built once
  std::string kids_home_page;    // the same for the kids' profile: family titles only
  std::unique_ptr<Chaos> chaos;  // --chaos only
};

// Catalogue service: home page, basics, sort, details, people, title search; people search.
void add_catalogue_routes(httplib::Server& server, Demo& demo);
// Sign-in, account, key-value store, playback sessions.
void add_account_routes(httplib::Server& server, Demo& demo);
// Finder, link service, transcoding service, media and stream addresses, pictures.
void add_media_routes(httplib::Server& server, Demo& demo);
// "/_demo/": latency, forced answers, request log, catalogue facts for tests.
void add_control_routes(httplib::Server& server, Demo& demo);
// Latency and forced answers before routing; the request log and access log after.
void add_request_hooks(httplib::Server& server, Demo& demo);

// A JSON answer, and the error answer {"message": text}.
void answer(httplib::Response& res, int status, std::string body, const char* type = "application/json");
void answer_error(httplib::Response& res, int status, std::string_view message);

}  // namespace demo
