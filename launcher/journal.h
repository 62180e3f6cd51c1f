// Logging to the systemd journal. When the launcher's output goes to the journal
// (JOURNAL_STREAM names its standard output or error), every line it writes gets a syslog
// priority prefix - "<6>" (info) on standard output, "<3>" (error) on standard error - so
// that `journalctl -p err` finds the errors. The journal stamps each line with the time,
// so the daemons leave out their own (they see JOURNAL_STREAM too).
#pragma once

#include <string_view>

// True when standard output or standard error is the stream JOURNAL_STREAM names.
bool journal_attached();

// From now on every line written through stdout gets "<6>" in front and every line written
// through stderr "<3>", unless the line begins with a priority of its own ("<4>..."): so
// the daemons' errors and warnings keep theirs. Call once, early, from the main thread.
void use_journal_priorities();

// True once use_journal_priorities() ran.
bool journal_in_use();

// `line` with the priority prefix in front when the journal is attached, as is otherwise.
// For texts written without stdio (the stop signal's message).
const char* journal_line(const char* plain, const char* prefixed);
