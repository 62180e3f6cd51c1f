/*
 * Collects counts and timings as they are reported and renders them as one text page on demand.
 * Request counts, byte totals and histograms are kept under mu_, while refusals and route exits go
 * to atomic arrays without it; text() reads both back. Gauges are not stored: text() calls the
 * functions given to set_gauges while it holds mu_, so those functions must not call a method here
 * that locks it. Enum values serve as indexes into the atomic arrays and the name tables, so enum,
 * table and array size have to change together.
 */
#include "server/metrics.h"

#include "common/version.h"

#include <cstdio>

namespace {

// Indexed by RouteExit, so the order must follow the enum: SlotWait is 7 and reads "slot_wait". A
// name out of place would label another reason's count.
constexpr const char* kRouteExitNames[] = {"answered", "exit_code", "signal",      "bad_head",
                                           "timeout",  "too_large", "not_started", "slot_wait"};
// Indexed by Refusal in the same way.
constexpr const char* kRefusalNames[] = {"peer_cap", "connections_full", "slots_full",  "bad_framing",
                                         "timeout",  "too_large",        "not_allowed", "route_timeout"};

// 17 significant digits let a reader get the exact double back, at the price of looks: 0.1 comes
// out as 0.10000000000000001. That suits sums but not bucket bounds, which use bound().
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

void family(std::string& out, const char* name, const char* type, const char* help) {
  out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

// A bucket bound as written in the "le" label: the shortest form ("0.005", "2.5", "60").
std::string bound(double v) {
  // %g keeps six significant digits, so two bounds that differ only beyond those would get the
  // same label.
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// A request that ran no route still needs a visible label value, so the empty name is replaced.
std::string route_label(std::string_view route) { return route.empty() ? "(none)" : std::string(route); }

}  // namespace

// The result includes the surrounding quotes, so callers append it directly after the equals sign.
std::string metrics_label(std::string_view value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    // The continue keeps the raw line feed out of the result, where it would cut the sample line
    // in two.
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

ServerMetrics& ServerMetrics::instance() {
  static ServerMetrics metrics;
  return metrics;
}

// Because text() calls the old functions under the same lock, none of them is still running once
// this returns. Passing empty functions therefore detaches the gauges before the objects they
// capture are destroyed, as main does.
void ServerMetrics::set_gauges(std::function<std::size_t()> open_connections, std::function<std::size_t()> slots_in_use,
                               std::size_t slots) {
  std::lock_guard lock(mu_);
  open_connections_ = std::move(open_connections);
  slots_in_use_ = std::move(slots_in_use);
  slots_ = slots;
}

void ServerMetrics::count_request(std::string_view route, int status, std::string_view encoding, std::size_t bytes) {
  std::lock_guard lock(mu_);
  // Integer division gives the class: 404 / 100 is 4, which text() writes as "4xx".
  ++requests_[{route_label(route), status / 100}];
  bytes_out_[encoding.empty() ? "identity" : std::string(encoding)] += bytes;
}

void ServerMetrics::observe_route_time(std::string_view route, std::chrono::steady_clock::duration took) {
  const double seconds = std::chrono::duration<double>(took).count();
  std::lock_guard lock(mu_);
  Histogram& h = route_times_[route_label(route)];
  // Only the first bucket whose inclusive bound holds the value is raised: 40 ms lands in 0.05 and
  // nowhere else. Past 60 s no bucket matches, and the run shows only in count and sum.
  for (std::size_t i = 0; i < kBuckets.size(); ++i) {
    if (seconds <= kBuckets[i]) {
      ++h.counts[i];
      break;
    }
  }
  ++h.count;
  h.sum += seconds;
}

// Takes no lock, so it neither waits for a text() in progress nor can deadlock with the gauge
// functions called there.
void ServerMetrics::refused(Refusal why) { ++refusals_[static_cast<std::size_t>(why)]; }

void ServerMetrics::route_exit(RouteExit how) { ++route_exits_[static_cast<std::size_t>(how)]; }

void ServerMetrics::observe_slot_wait(std::chrono::steady_clock::duration waited) {
  const double seconds = std::chrono::duration<double>(waited).count();
  std::lock_guard lock(mu_);
  for (std::size_t i = 0; i < kWaitBuckets.size(); ++i) {
    if (seconds <= kWaitBuckets[i]) {
      ++slot_wait_.counts[i];
      break;
    }
  }
  ++slot_wait_.count;
  slot_wait_.sum += seconds;
}

// Covers only the reasons a status can tell apart; PeerCap, SlotsFull and RouteTimeout have to be
// reported through refused(). Any status not listed, 400 among them, counts as BadFraming.
void ServerMetrics::refused_with_status(int status) {
  switch (status) {
    case 403: return refused(Refusal::NotAllowed);
    case 408: return refused(Refusal::Timeout);
    case 413:
    case 414:
    case 431: return refused(Refusal::TooLarge);
    case 503: return refused(Refusal::ConnectionsFull);
    default: return refused(Refusal::BadFraming);
  }
}

std::string ServerMetrics::text() const {
  // Keeps the maps and histograms consistent with each other for the whole page. The atomic
  // counters may still move while it is written.
  std::lock_guard lock(mu_);
  std::string out;
  family(out, "dravel_quor_build_info", "gauge", "The running build: always 1, its version in a label.");
  out += "dravel_quor_build_info{version=" + metrics_label(QUOR_VERSION) + "} 1\n";
  family(out, "dravel_server_requests_total", "counter", "Requests answered, by route and status class.");
  for (const auto& [key, n] : requests_) {
    out += "dravel_server_requests_total{route=" + metrics_label(key.first) + ",class=\"" + std::to_string(key.second) +
           "xx\"} " + std::to_string(n) + "\n";
  }
  family(out, "dravel_server_route_duration_seconds", "histogram", "Time from starting a route to its answer.");
  for (const auto& [route, h] : route_times_) {
    const std::string label = "route=" + metrics_label(route);
    // Stored counts are per bucket but the format wants running totals, so they are summed here.
    // Runs of 3 ms, 40 ms and 100 s give 1 at 0.005, 2 from 0.05 up to 60, and 3 at +Inf, which is
    // taken from h.count.
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
      cumulative += h.counts[i];
      out += "dravel_server_route_duration_seconds_bucket{" + label + ",le=\"" + bound(kBuckets[i]) + "\"} " +
             std::to_string(cumulative) + "\n";
    }
    out += "dravel_server_route_duration_seconds_bucket{" + label + ",le=\"+Inf\"} " + std::to_string(h.count) + "\n";
    out += "dravel_server_route_duration_seconds_sum{" + label + "} " + number(h.sum) + "\n";
    out += "dravel_server_route_duration_seconds_count{" + label + "} " + std::to_string(h.count) + "\n";
  }
  family(out, "dravel_server_route_exits_total", "counter", "Route runs by how they ended.");
  // Reasons that never occurred are written too, with 0, unlike routes, which appear only after
  // their first request.
  for (std::size_t i = 0; i < route_exits_.size(); ++i) {
    out += std::string("dravel_server_route_exits_total{reason=\"") + kRouteExitNames[i] + "\"} " +
           std::to_string(route_exits_[i].load()) + "\n";
  }
  family(out, "dravel_server_route_slot_wait_seconds", "histogram", "Time a request waited for a route slot.");
  std::uint64_t waited = 0;
  for (std::size_t i = 0; i < kWaitBuckets.size(); ++i) {
    waited += slot_wait_.counts[i];
    out += "dravel_server_route_slot_wait_seconds_bucket{le=\"" + bound(kWaitBuckets[i]) + "\"} " +
           std::to_string(waited) + "\n";
  }
  out += "dravel_server_route_slot_wait_seconds_bucket{le=\"+Inf\"} " + std::to_string(slot_wait_.count) + "\n";
  out += "dravel_server_route_slot_wait_seconds_sum " + number(slot_wait_.sum) + "\n";
  out += "dravel_server_route_slot_wait_seconds_count " + std::to_string(slot_wait_.count) + "\n";
  family(out, "dravel_server_route_slots_in_use", "gauge", "Route processes running now.");
  // Calling an empty std::function would throw, so an unset gauge reads 0.
  out += "dravel_server_route_slots_in_use " + std::to_string(slots_in_use_ ? slots_in_use_() : 0) + "\n";
  family(out, "dravel_server_route_slots", "gauge", "Route processes that may run at once.");
  out += "dravel_server_route_slots " + std::to_string(slots_) + "\n";
  family(out, "dravel_server_open_connections", "gauge", "Client connections open now.");
  out += "dravel_server_open_connections " + std::to_string(open_connections_ ? open_connections_() : 0) + "\n";
  family(out, "dravel_server_refusals_total", "counter", "Clients turned away without a route run, by reason.");
  for (std::size_t i = 0; i < refusals_.size(); ++i) {
    out += std::string("dravel_server_refusals_total{reason=\"") + kRefusalNames[i] + "\"} " +
           std::to_string(refusals_[i].load()) + "\n";
  }
  family(out, "dravel_server_response_bytes_total", "counter", "Body bytes sent, by content coding.");
  for (const auto& [encoding, n] : bytes_out_) {
    out += "dravel_server_response_bytes_total{encoding=" + metrics_label(encoding) + "} " + std::to_string(n) + "\n";
  }
  return out;
}
