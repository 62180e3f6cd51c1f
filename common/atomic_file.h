// Replacing a file whole: the new contents go to a temporary file beside it, which is then
// renamed over the old one, so a reader of the path sees the old file or the new one, never
// a mixture and never a file cut short by a failed write. Every program's file writer that
// replaces a file goes through here.
//
// The temporary file is "<path>.tmp<pid>", created owner-only (0600) without following a
// symbolic link at that name. Threads of one process writing the same path share that name,
// so they take turns; processes have names of their own. On every failure the temporary
// file is removed (when this call created it) and `path` is left as it was.
//
// Syncing, decided here once, by what the file holds:
//  - FileDurability::remade: a file that can be made again and proves itself whole when
//    read (a sealed file, common/sealed_file.h: cache entries, kept models and indexes).
//    Nothing is synced: a crash may lose the newest writes, and a file it damaged fails its
//    seal and is made again. These writes are frequent, and a sync would cost each one.
//  - FileDurability::only_copy: a file that is the only copy of what it holds (the
//    launcher's identity, the demo's state, the nonce index). The contents are synced
//    before the rename and the directory after it, so that once the call returned true the
//    path holds the new file whole, also after a crash.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

enum class FileDurability { remade, only_copy };

// Where a replacement failed, and the errno it failed with.
struct FileReplaceFailure {
  enum class Step { none, create, write, replace } step = Step::none;
  int error = 0;
};

// The temporary name a replacement of `path` in this process uses: "<path>.tmp<pid>".
std::string quor_replace_temp_path(const std::string& path);

// Writes `pieces`, one after the other, as the new contents of `path` (see above). True on
// success; on failure false, with `failure` (when given) filled in.
bool quor_replace_file(const std::string& path, std::initializer_list<std::string_view> pieces,
                       FileDurability durability, FileReplaceFailure* failure = nullptr);
