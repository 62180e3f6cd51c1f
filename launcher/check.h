// `dravel-quor check`: what a run needs, checked before the first run. Each check gives one
// row of a table, ✓ or ✗, and every ✗ says how to fix it.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CheckRow {
  bool ok = false;
  std::string what;    // "web port", "cache directory", ...
  std::string detail;  // what was found
  std::string fix;     // for a failed check: what to do
};

// The table as printed: "✓ what  detail", and under a ✗ "    fix: ...".
std::string check_table(const std::vector<CheckRow>& rows);

// A port a daemon of ours may take: free to bind on `address`, or already answering
// `ping_path` the way our daemon does. `name` names the setting in the fix.
CheckRow check_port(const std::string& what, const std::string& address, int port, const char* ping_path,
                    const std::string& setting);

// The user the machine's service runs as, when `check --service` looks on its behalf.
struct ServiceUser {
  std::string name;
  unsigned uid = 0;
  unsigned gid = 0;
};

// A directory a run writes to: writable (or, when missing, one a run can create) by this
// process or by `who`, and with `min_free` bytes free on its file system. Changes nothing.
CheckRow check_writable_dir(const std::string& what, const std::string& dir, unsigned long long min_free,
                            const std::string& setting, const std::optional<ServiceUser>& who = std::nullopt);

// An upstream service at `url`: its host resolves (DNS), a connection and TLS handshake
// succeed, and it answers with a status below 500. None for `url` means not configured.
CheckRow check_service(const std::string& what, const std::optional<std::string>& url, const std::string& setting);
