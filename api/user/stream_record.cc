// The play record kept between watch requests, and the watch document a watch route
// answers.
#include "api/user/stream_record.h"

#include "api/user/util.h"

namespace quor::api {

namespace {

using quor::json::Value;

// Fills obj with the file description that both the play record and the watch document carry.
// play_record_read looks for these same names first, so a name changed here must change there too,
// or a cached record reads back with the fallback value.
void add_file(quor::json::Doc& doc, Value& obj, const uw_file& f) {
  auto& a = doc.alloc();
  quor::json::add(obj, "name", f.name, a);
  quor::json::add(obj, "size", Value(static_cast<int64_t>(f.size)), a);
  quor::json::add(obj, "duration", Value(static_cast<int64_t>(f.duration)), a);
  quor::json::add(obj, "width", Value(f.width), a);
  quor::json::add(obj, "height", Value(f.height), a);
  quor::json::add(obj, "extension", f.extension, a);
  quor::json::add(obj, "marker", Value(f.is_marker), a);
}

// Turns a track list into an array in the vector's order. Only subtitles get the "text" flag,
// which is worked out from the codec; tracks_read doesn't read it back, as uw_text_subtitle can
// give it again from the codec.
Value tracks_json(quor::json::Doc& doc, const std::vector<uw_track>& tracks, bool subtitles) {
  auto& a = doc.alloc();
  Value list(rapidjson::kArrayType);
  for (const uw_track& t : tracks) {
    Value track(rapidjson::kObjectType);
    quor::json::add(track, "index", Value(t.index), a);
    quor::json::add(track, "codec", t.codec, a);
    quor::json::add(track, "language", t.language, a);
    quor::json::add(track, "title", t.title, a);
    if (subtitles) quor::json::add(track, "text", Value(uw_text_subtitle(t.codec)), a);
    list.PushBack(std::move(track), a);
  }
  return list;
}

// The file's tracks: {"audio": [...], "subtitles": [...]}.
Value tracks_object(quor::json::Doc& doc, const uw_probe& probe) {
  Value tracks(rapidjson::kObjectType);
  quor::json::add(tracks, "audio", tracks_json(doc, probe.audio_tracks, false), doc.alloc());
  quor::json::add(tracks, "subtitles", tracks_json(doc, probe.subtitle_tracks, true), doc.alloc());
  return tracks;
}

// Only a probe that read the file's streams names them.
bool has_tracks(const uw_probe& probe) { return !probe.audio_tracks.empty() || !probe.subtitle_tracks.empty(); }

// Reads one list, "audio" or "subtitles", back from a record. A null pointer, a value that is not
// an object or a missing list gives an empty vector, so a record without tracks is valid. Entries
// that are not objects are skipped without counting towards UW_TRACKS_MAX, and entries past that
// limit are dropped.
std::vector<uw_track> tracks_read(const Value* tracks, const char* kind) {
  std::vector<uw_track> out;
  const Value* list = tracks && tracks->IsObject() ? quor::json::get(*tracks, kind) : nullptr;
  if (!list || !list->IsArray()) return out;
  for (const Value& t : list->GetArray()) {
    if (!t.IsObject() || out.size() >= UW_TRACKS_MAX) continue;
    out.push_back({static_cast<int>(u_jint(&t, "index", "", 0)), std::string(u_jstr(&t, "codec", "")),
                   std::string(u_jstr(&t, "language", "")), std::string(u_jstr(&t, "title", ""))});
  }
  return out;
}

// The chosen file, or null when picked is negative or past the end: with two files, 0 and 1 give a
// file and 2 gives null. The pointer leads into the watch's own vector, so it lasts only while
// that vector is unchanged.
const uw_file* picked_file(const uw_watch& w) {
  if (w.picked < 0 || w.picked >= static_cast<int>(w.files.files.size())) return nullptr;
  return &w.files.files[static_cast<std::size_t>(w.picked)];
}

}  // namespace

// Writes what play_record_read takes back: the addresses, the job and the probe, but of the files
// only their count and the picked one. If the writer fails, the text is empty.
std::string uw_play_record(const uw_watch& w) {
  quor::json::Doc doc;
  auto& root = doc.set_object();
  auto& a = doc.alloc();
  quor::json::add(root, "direct", Value(w.direct), a);
  quor::json::add(root, "real_url", w.files.link, a);
  quor::json::add(root, "stream_url", w.stream_url, a);
  quor::json::add(root, "job_id", w.job_id, a);
  quor::json::add(root, "duration", Value(static_cast<int64_t>(w.duration)), a);
  quor::json::add(root, "files", Value(static_cast<int64_t>(w.files.files.size())), a);
  Value probe(rapidjson::kObjectType);
  quor::json::add(probe, "probed", Value(w.probe.probed), a);
  quor::json::add(probe, "video", w.probe.video, a);
  quor::json::add(probe, "audio", w.probe.audio, a);
  quor::json::add(probe, "container", w.probe.container, a);
  quor::json::add(probe, "duration", Value(w.probe.duration), a);
  // Left out unless positive; the reader falls back to 0, so a missing member and an unknown
  // credits start read the same.
  if (w.probe.credits > 0) quor::json::add(probe, "credits", Value(w.probe.credits), a);
  if (has_tracks(w.probe)) quor::json::add(probe, "tracks", tracks_object(doc, w.probe), a);
  quor::json::add(root, "probe", std::move(probe), a);
  Value file(rapidjson::kObjectType);
  // With no file picked the member is still written, as an empty object, which reads back as a
  // file with an empty name and zero size.
  if (const uw_file* f = picked_file(w)) add_file(doc, file, *f);
  quor::json::add(root, "file", std::move(file), a);
  return quor::json::write(root).value_or("");
}

// Gives none for text that does not parse or whose root is no object. Other gaps are filled with
// fallbacks, so a caller cannot tell a missing member from one that holds the default; a missing
// file count, for example, reads as 1.
std::optional<PlayRecord> play_record_read(std::string_view text) {
  const auto doc = quor::json::Doc::parse(text);
  if (!doc || !doc->root().IsObject()) return std::nullopt;
  // Points into doc, which ends with this call; the record's strings are its own copies.
  const Value* r = &doc->root();
  PlayRecord rec;
  rec.direct = u_jbool(r, "direct", "Direct");
  rec.real_url = u_jstr(r, "real_url", "RealUrl");
  rec.stream_url = u_jstr(r, "stream_url", "StreamUrl");
  rec.job_id = u_jstr(r, "job_id", "JobId");
  rec.duration = u_jint(r, "duration", "Duration", 0);
  rec.files = u_jint(r, "files", "Files", 1);
  // This object and "file" are found under the lower-case name only, as are credits and tracks;
  // the other members inside also have a PascalCase form.
  if (const Value* p = quor::json::get(*r, "probe"); p && p->IsObject()) {
    rec.probe.probed = u_jbool(p, "probed", "Probed");
    rec.probe.video = u_jstr(p, "video", "Video");
    rec.probe.audio = u_jstr(p, "audio", "Audio");
    rec.probe.container = u_jstr(p, "container", "Container");
    rec.probe.duration = u_jnum(p, "duration", "Duration", 0);
    rec.probe.credits = u_jnum(p, "credits", "", 0);
    const Value* tracks = quor::json::get(*p, "tracks");
    rec.probe.audio_tracks = tracks_read(tracks, "audio");
    rec.probe.subtitle_tracks = tracks_read(tracks, "subtitles");
  }
  if (const Value* f = quor::json::get(*r, "file"); f && f->IsObject()) {
    rec.file.name = u_jstr(f, "name", "Name");
    rec.file.size = u_jint(f, "size", "Size", 0);
    rec.file.duration = u_jint(f, "duration", "Duration", 0);
    rec.file.width = static_cast<int>(u_jint(f, "width", "Width", 0));
    rec.file.height = static_cast<int>(u_jint(f, "height", "Height", 0));
    rec.file.extension = u_jstr(f, "extension", "Extension");
    rec.file.is_marker = u_jbool(f, "marker", "Marker");
  }
  return rec;
}

// Builds the answer in a fixed member order, which the test compares as text. Title, year, job and
// versions are left out when empty rather than sent as null or as an empty value.
quor::json::Doc uw_model(const uw_watch& w) {
  quor::json::Doc doc;
  auto& root = doc.set_object();
  auto& a = doc.alloc();
  quor::json::add(root, "ok", Value(true), a);
  quor::json::add(root, "site", "dravel-quor-api", a);
  quor::json::add(root, "id", w.id, a);
  if (!w.title.empty()) quor::json::add(root, "title", w.title, a);
  if (!w.year.empty()) quor::json::add(root, "year", w.year, a);
  quor::json::add(root, "season", Value(w.season), a);
  quor::json::add(root, "episode", Value(w.episode), a);
  quor::json::add(root, "isTV", Value(w.is_show), a);
  quor::json::add(root, "mode", w.direct ? "direct" : "transcode", a);
  quor::json::add(root, "direct", Value(w.direct), a);
  // Unlike in the play record, no "file" member appears at all when nothing is picked.
  if (const uw_file* f = picked_file(w)) {
    Value file(rapidjson::kObjectType);
    add_file(doc, file, *f);
    quor::json::add(root, "file", std::move(file), a);
  }
  quor::json::add(root, "files", Value(static_cast<int64_t>(w.files.files.size())), a);
  // Shorter than the play record's probe: tracks and credits sit at the root instead, and the
  // container is not sent.
  Value probe(rapidjson::kObjectType);
  quor::json::add(probe, "probed", Value(w.probe.probed), a);
  quor::json::add(probe, "video", w.probe.video, a);
  quor::json::add(probe, "audio", w.probe.audio, a);
  quor::json::add(root, "probe", std::move(probe), a);
  // The file's own audio and subtitle streams, for a player of the file itself.
  if (has_tracks(w.probe)) quor::json::add(root, "tracks", tracks_object(doc, w.probe), a);
  quor::json::add(root, "stream_url", w.stream_url, a);
  if (!w.job_id.empty()) quor::json::add(root, "job_id", w.job_id, a);
  quor::json::add(root, "resume", Value(w.resume), a);
  // Where the credits start when the file's chapters say so; else the player takes the end.
  if (w.probe.credits > 0) quor::json::add(root, "credits", Value(w.probe.credits), a);
  quor::json::add(root, "duration", Value(static_cast<int64_t>(w.duration)), a);
  // A stream's own file, for a viewer who would rather fetch it or hand it to a player
  // (the direct link is the stream address already).
  if (!w.direct && !w.files.link.empty()) quor::json::add(root, "file_url", w.files.link, a);
  // The index and the list go out together: version counts from 0 within versions, so it would
  // mean nothing alone.
  if (!w.versions.empty()) {
    Value versions(rapidjson::kArrayType);
    for (const std::string& name : w.versions) versions.PushBack(doc.str(name), a);
    quor::json::add(root, "versions", std::move(versions), a);
    quor::json::add(root, "version", Value(w.version), a);
  }
  return doc;
}

}  // namespace quor::api
