#include "web/ui/watch_page.h"

#include "common/text_codec.h"
#include "web/core/links.h"
#include "web/ui/assets.h"
#include "web/ui/html.h"
#include "web/ui/page.h"
#include "web/ui/track_language.h"

namespace quor::web {

namespace {

using quor::json::Value;

std::string text_of(const Value& obj, const char* name) {
  const auto v = quor::json::get_str(obj, name);
  return v ? std::string(*v) : std::string();
}
std::int64_t int_of(const Value& obj, const char* name, std::int64_t fallback) {
  const Value* v = quor::json::get_present(obj, name);
  return v && v->IsInt64() ? v->GetInt64() : fallback;
}

// The episodes of the title model's seasons, in order, as (season, episode, title).
void find_episodes(const Value* model, WatchView& view) {
  const Value* seasons = model ? quor::json::get_present(*model, "seasons") : nullptr;
  if (!seasons || !seasons->IsArray()) return;
  bool found = false;
  for (const auto& season : seasons->GetArray()) {
    const Value* episodes = quor::json::get_present(season, "episodes");
    if (!episodes || !episodes->IsArray()) continue;
    const int number = static_cast<int>(int_of(season, "season", -1));
    for (const auto& ep : episodes->GetArray()) {
      const int index = static_cast<int>(int_of(ep, "index", -1));
      if (found) {
        view.next = WatchNext{number, index, text_of(ep, "title")};
        return;
      }
      if (number == view.season && index == view.episode) {
        view.episode_title = text_of(ep, "title");
        found = true;
      }
    }
  }
}

constexpr std::size_t kMostPicks = 6;

// After a movie: the titles after it in its collection, then its similar titles; each
// once, never itself.
void find_picks(const Value* model, WatchView& view) {
  if (!model || !model->IsObject()) return;
  const auto add = [&](const Value& card) {
    if (!card.IsObject() || view.picks.size() >= kMostPicks) return;
    WatchPick pick{text_of(card, "imDbId"), text_of(card, "title"), text_of(card, "posterUrl")};
    if (pick.id.empty() || pick.id == view.id) return;
    for (const WatchPick& p : view.picks)
      if (p.id == pick.id) return;
    view.picks.push_back(std::move(pick));
  };
  const Value* collection = quor::json::get_present(*model, "collection");
  const Value* items = collection && collection->IsObject() ? quor::json::get_present(*collection, "items") : nullptr;
  if (items && items->IsArray()) {
    bool after = false;
    for (const auto& card : items->GetArray()) {
      if (after) add(card);
      if (card.IsObject() && text_of(card, "imDbId") == view.id) after = true;
    }
  }
  const Value* similar = quor::json::get_present(*model, "similar");
  if (similar && similar->IsArray())
    for (const auto& card : similar->GetArray()) add(card);
}

void attr(sbuf& sb, const char* name, std::string_view value) { html_attr(sb, name, value); }

std::string movie_href(std::string_view id) { return quor_link("/watch?id=" + percent_encode(id)); }

// The tracks of one kind in a watch document's "tracks".
std::vector<WatchTrack> tracks_of(const Value& tracks, const char* kind, std::string_view label_kind) {
  std::vector<WatchTrack> out;
  const Value* list = quor::json::get_present(tracks, kind);
  if (!list || !list->IsArray()) return out;
  for (const Value& t : list->GetArray()) {
    if (!t.IsObject()) continue;
    const int index = static_cast<int>(int_of(t, "index", 0));
    const std::string language = text_of(t, "language");
    const Value* text = quor::json::get_present(t, "text");
    out.push_back({index, track_label(text_of(t, "title"), language, label_kind, index), track_language(language).code,
                   !text || text->IsTrue()});
  }
  return out;
}

std::string watch_href(std::string_view id, int season, int episode) {
  return quor_link("/watch?id=" + percent_encode(id) + "&s=" + std::to_string(season) +
                   "&e=" + std::to_string(episode));
}

void icon_button(sbuf& sb, const char* id, const char* label, const char* key, const char* path) {
  sb_printf(sb,
            "<button class='pbtn' id='%s' type='button' aria-label='%s' title='%s (%s)'><svg viewBox='0 0 24 24' "
            "aria-hidden='true'><path d='%s'/></svg></button>",
            id, label, label, key, path);
}

constexpr const char* kPlayIcon = "M7 4.5v15l13-7.5z";
constexpr const char* kBackIcon = "M11 6 5 12l6 6M5 12h14";
constexpr const char* kRewindIcon = "M12 5V2L7 6l5 4V7a5 5 0 1 1-5 5H5a7 7 0 1 0 7-7z";
constexpr const char* kForwardIcon = "M12 5V2l5 4-5 4V7a5 5 0 1 0 5 5h2a7 7 0 1 1-7-7z";
constexpr const char* kVolumeIcon = "M4 9v6h4l5 4V5L8 9zm12.5 3a4.5 4.5 0 0 0-2.5-4v8a4.5 4.5 0 0 0 2.5-4z";
constexpr const char* kCaptionIcon = "M4 5h16v14H4zM7 10h4M7 14h4M13 10h4M13 14h4";
constexpr const char* kFullIcon = "M4 9V4h5M20 9V4h-5M4 15v5h5M20 15v5h-5";
constexpr const char* kPipIcon = "M3 5h18v14H3zM12 12h7v5h-7z";
constexpr const char* kMenuIcon = "M4 7h10M18 7h2M4 17h2M10 17h10M14 5v4M6 15v4";

constexpr std::pair<const char*, const char*> kKeys[] = {
    {"Space, K or Enter", "Play or pause"},
    {"J / L", "Back or forward 10 seconds"},
    {"\xE2\x86\x90 / \xE2\x86\x92", "Back or forward 5 seconds; on the controls, the next control"},
    {"\xE2\x86\x91 / \xE2\x86\x93", "Show the controls (volume on its slider)"},
    {"Backspace", "Back to the title, at the place you left"},
    {"M", "Mute"},
    {"F", "Full screen (or a double click)"},
    {"C", "Captions, when there are any"},
    {"?", "Show or hide this overview"},
};

// A version's name in the menu: the quality its file name carries, else the name.
std::string version_label(std::string_view name) {
  for (const std::string_view q : {"2160p", "1080p", "720p", "576p", "480p"})
    if (name.find(q) != std::string_view::npos) return std::string(q);
  return std::string(name);
}

// The versions as links (the script's menu reads them; switching keeps the position).
void versions_nav(sbuf& sb, const WatchView& v) {
  if (v.versions.size() < 2) return;
  sb_puts(sb, "<nav id='versions' aria-label='Versions' hidden>");
  for (std::size_t i = 0; i < v.versions.size(); ++i) {
    std::string path = "/watch?id=" + percent_encode(v.id);
    if (v.season >= 0 && v.is_tv) path += "&s=" + std::to_string(v.season) + "&e=" + std::to_string(v.episode);
    sb_puts(sb, "<a href='");
    sb_html(sb, quor_link(path + "&v=" + std::to_string(i)));
    sb_puts(sb, static_cast<int>(i) == v.version ? "' aria-current='true'>" : "'>");
    sb_html(sb, version_label(v.versions[i]));
    sb_puts(sb, "</a>");
  }
  sb_puts(sb, "</nav>\n");
}

// What to watch after a movie: the first pick starts after the countdown (and has the
// focus), the others are a click away.
void picks_panel(sbuf& sb, const std::vector<WatchPick>& picks) {
  sb_puts(sb,
          "<div class='player-panel player-next player-picks' id='next' role='dialog' aria-labelledby='nextTitle' "
          "hidden><h2 id='nextTitle'>Up next</h2><p>");
  sb_html(sb, picks.front().title.empty() ? picks.front().id : picks.front().title);
  sb_puts(sb,
          "</p><p class='player-count'>Starts in <span id='nextCount'>8</span> s</p><div class='player-actions'>"
          "<a class='player-action primary' id='nextNow' href='");
  sb_html(sb, movie_href(picks.front().id));
  sb_puts(sb, "'>Play now</a><button class='player-action' id='nextCancel' type='button'>Cancel</button></div>");
  if (picks.size() > 1) {
    sb_puts(sb, "<h3>More like this</h3><ul class='player-more'>");
    for (std::size_t i = 1; i < picks.size(); ++i) {
      sb_puts(sb, "<li><a href='");
      sb_html(sb, quor_link("/title?id=" + percent_encode(picks[i].id)));
      sb_puts(sb, "'>");
      html_picture(sb, {.url = picks[i].poster, .size = "w185", .loading = "lazy"});
      sb_puts(sb, "<span>");
      sb_html(sb, picks[i].title.empty() ? picks[i].id : picks[i].title);
      sb_puts(sb, "</span></a></li>");
    }
    sb_puts(sb, "</ul>");
  }
  sb_puts(sb, "</div>\n");
}

// The document head: the title, the theme and player styles, and the style that hides what
// only the script can drive.
void watch_head(sbuf& sb, const WatchView& v) {
  quor_document_head(sb, (v.title.empty() ? std::string("Watch") : v.title) + " \xC2\xB7 DRAVE+");
  sb_puts(sb, "<style>\n");
  sb_puts(sb, quor_theme_css());
  sb_puts(sb, quor_player_css());
  sb_puts(sb, "</style>\n");
  // The control bar and the shortcuts button work only through the script; without it the
  // video element's own controls (or the message below) stand alone.
  sb_puts(sb, "<noscript><style>.player-bar,#keysBtn{display:none}</style></noscript>\n");
  sb_puts(sb, "</head>\n");
}

// The attributes of #player, where the script reads its settings.
void player_attributes(sbuf& sb, const WatchView& v) {
  attr(sb, "data-id", v.id);
  attr(sb, "data-mode", v.mode);
  attr(sb, "data-src", v.stream_url);
  attr(sb, "data-hls", v.hls_link);
  attr(sb, "data-progress", quor_link("/progress"));
  sb_printf(sb, " data-season='%d' data-episode='%d' data-resume='%.3f' data-duration='%lld' data-size='%lld'",
            v.season, v.episode, v.resume, static_cast<long long>(v.duration), static_cast<long long>(v.size));
  if (!v.poster.empty()) attr(sb, "data-poster", v.poster);
  sb_printf(sb, " data-profile='%d' tabindex='-1'", v.profile);
  if (v.mode == "direct" && v.audio_tracks.size() > 1) {
    // The file's audio streams, for a browser that cannot switch between them itself: the
    // first plays, the others come with the stream.
    quor::json::Doc doc;
    auto& list = doc.set_array();
    for (const WatchTrack& t : v.audio_tracks) {
      Value track(rapidjson::kObjectType);
      quor::json::add(track, "label", t.label, doc.alloc());
      quor::json::add(track, "lang", t.language, doc.alloc());
      list.PushBack(std::move(track), doc.alloc());
    }
    attr(sb, "data-audio", quor::json::write(list).value_or("[]"));
  }
  if (v.mode == "direct") {
    // The same title as the stream: its audio and subtitle renditions for the menu.
    std::string path = "/watch?id=" + percent_encode(v.id);
    if (v.season >= 0 && v.is_tv) path += "&s=" + std::to_string(v.season) + "&e=" + std::to_string(v.episode);
    if (v.version >= 0) path += "&v=" + std::to_string(v.version);
    attr(sb, "data-stream", quor_link(path + "&stream=1"));
  }
  {
    // The file's seek previews (made after its first play; the script asks when it needs them).
    std::string thumbs = "/thumbs?id=" + percent_encode(v.id);
    if (v.season >= 0 && v.is_tv) thumbs += "&s=" + std::to_string(v.season) + "&e=" + std::to_string(v.episode);
    if (v.version >= 0) thumbs += "&v=" + std::to_string(v.version);
    attr(sb, "data-thumbs", quor_link(thumbs));
  }
  if (v.next && v.credits > 0) sb_printf(sb, " data-credits='%.3f'", v.credits);
  if (v.next)
    attr(sb, "data-next", watch_href(v.id, v.next->season, v.next->episode));
  else if (!v.picks.empty())
    attr(sb, "data-next", movie_href(v.picks.front().id));
}

// What a stream says without the script: that it needs it, the file itself when its
// address is a web address (it may still play in another player or after a download), and
// the way back.
void stream_without_script(sbuf& sb, const WatchView& v) {
  sb_puts(sb,
          "<noscript><div class='player-panel player-msg'><p>This stream needs the script: turn JavaScript on "
          "for this site to play it.</p>");
  if (v.file_url.starts_with("https://") || v.file_url.starts_with("http://")) {
    sb_puts(sb,
            "<p>Or open the file itself (your browser or another player may play it).</p>"
            "<div class='player-actions'><a class='player-action primary' id='fileLink' rel='noopener noreferrer' "
            "href='");
    sb_html(sb, v.file_url);
    sb_puts(sb, "'>Open the file</a>");
  } else {
    sb_puts(sb, "<div class='player-actions'>");
  }
  sb_puts(sb, "<a class='player-action' href='");
  sb_html(sb, quor_link("/title?id=" + percent_encode(v.id)));
  sb_puts(sb, "'>Back to the title</a></div></div></noscript>\n");
}

// The file's text subtitles as <track> elements, read from the file on the first request:
// the player's menu and the element's own controls offer them.
void subtitle_tracks(sbuf& sb, const WatchView& v) {
  for (const WatchTrack& t : v.subtitle_tracks) {
    if (!t.text) continue;
    std::string src = "/subtitle?id=" + percent_encode(v.id);
    if (v.season >= 0 && v.is_tv) src += "&s=" + std::to_string(v.season) + "&e=" + std::to_string(v.episode);
    if (v.version >= 0) src += "&v=" + std::to_string(v.version);
    src += "&track=" + std::to_string(t.index);
    sb_puts(sb, "<track kind='subtitles'");
    attr(sb, "src", quor_link(src));
    attr(sb, "label", t.label);
    if (!t.language.empty()) attr(sb, "srclang", t.language);
    sb_puts(sb, ">");
  }
}

// The video element. Without the script the element's own controls play a direct file;
// the script takes them over.
void video_element(sbuf& sb, const WatchView& v) {
  const bool direct = v.mode == "direct" && !v.stream_url.empty();
  sb_puts(sb, direct ? "<video id='video' controls playsinline preload='metadata'"
                     : "<video id='video' playsinline preload='auto'");
  // Without the script the element starts at the place itself (a media fragment); the script
  // seeks there on its own and sees the same address as the one it plays.
  if (direct)
    attr(sb, "src",
         v.resume >= 1 ? v.stream_url + "#t=" + std::to_string(static_cast<long long>(v.resume)) : v.stream_url);
  sb_puts(sb, " aria-label='");
  sb_html(sb, v.title.empty() ? std::string_view("Video") : std::string_view(v.title));
  sb_puts(sb, "'>");
  if (direct) subtitle_tracks(sb, v);
  sb_puts(sb, "</video>\n");
  if (direct)
    sb_puts(sb,
            "<noscript><p class='player-note'>Without JavaScript your place in this title is not saved: turn it on "
            "for this site to pick up where you left off next time.</p></noscript>\n");
  if (!direct) stream_without_script(sb, v);
}

// The top row: back to the title page, the title with its episode (or year), and the
// shortcuts button.
void top_row(sbuf& sb, const WatchView& v) {
  sb_puts(sb, "<div class='player-top'><a class='pbtn player-back' id='back' href='");
  sb_html(sb, quor_link("/title?id=" + percent_encode(v.id)));
  sb_puts(sb, "' aria-label='Back to the title page'><svg viewBox='0 0 24 24' aria-hidden='true'><path d='");
  sb_puts(sb, kBackIcon);
  sb_puts(sb, "'/></svg></a><div class='player-title'><h1>");
  sb_html(sb, v.title.empty() ? v.id : v.title);
  sb_puts(sb, "</h1>");
  if (v.season >= 0 && v.is_tv) {
    sb_printf(sb, "<p class='player-episode'>Season %d \xC2\xB7 Episode %d", v.season, v.episode);
    if (!v.episode_title.empty()) {
      sb_puts(sb, " \xC2\xB7 ");
      sb_html(sb, v.episode_title);
    }
    sb_puts(sb, "</p>");
  } else if (!v.year.empty()) {
    sb_puts(sb, "<p class='player-episode'>");
    sb_html(sb, v.year);
    sb_puts(sb, "</p>");
  }
  sb_puts(sb,
          "</div><button class='pbtn' id='keysBtn' type='button' aria-label='Keyboard shortcuts' "
          "aria-haspopup='dialog'>?</button></div>\n");
}

// The control bar: the seek bar, then play, skips, time, volume, captions, the menu,
// picture in picture and full screen.
void control_bar(sbuf& sb, const WatchView& v) {
  sb_puts(sb, "<div class='player-bar' id='bar'><input type='range' id='seek' class='player-seek' min='0' max='");
  sb_printf(sb, "%lld", static_cast<long long>(v.duration > 0 ? v.duration : 0));
  sb_puts(sb, "' step='0.1' value='0' aria-label='Position'><div class='player-row'>");
  icon_button(sb, "playBtn", "Play", "K", kPlayIcon);
  icon_button(sb, "backBtn", "Back 10 seconds", "J", kRewindIcon);
  icon_button(sb, "fwdBtn", "Forward 10 seconds", "L", kForwardIcon);
  sb_puts(sb,
          "<span class='player-time' id='time' aria-live='off'>0:00 / 0:00</span><span class='player-fill'></span>");
  icon_button(sb, "muteBtn", "Mute", "M", kVolumeIcon);
  sb_puts(sb,
          "<input type='range' id='volume' class='player-volume' min='0' max='1' step='0.05' value='1' "
          "aria-label='Volume'>");
  icon_button(sb, "ccBtn", "Captions", "C", kCaptionIcon);
  sb_puts(sb,
          "<button class='pbtn' id='menuBtn' type='button' aria-label='Audio, subtitles and speed' "
          "aria-expanded='false' aria-controls='menu' title='Audio, subtitles and speed'>"
          "<svg viewBox='0 0 24 24' aria-hidden='true'><path d='");
  sb_puts(sb, kMenuIcon);
  sb_puts(sb,
          "'/></svg></button><button class='pbtn' id='pipBtn' type='button' aria-label='Picture in picture' "
          "title='Picture in picture' hidden><svg viewBox='0 0 24 24' aria-hidden='true'><path d='");
  sb_puts(sb, kPipIcon);
  sb_puts(sb, "'/></svg></button>");
  icon_button(sb, "fullBtn", "Full screen", "F", kFullIcon);
  sb_puts(sb, "</div></div>\n");
}

// After an episode: the next one starts after the countdown.
void next_episode_panel(sbuf& sb, const WatchView& v, const WatchNext& next) {
  // Shown at once when the credits begin (the script knows when), before the countdown.
  sb_puts(sb, "<a class='player-action primary player-credits-next' id='creditsNext' hidden href='");
  sb_html(sb, watch_href(v.id, next.season, next.episode));
  sb_puts(sb, "'>Next episode</a>\n");
  sb_puts(sb, "<div class='player-panel player-next' id='next' hidden><p>Next: Season ");
  sb_printf(sb, "%d \xC2\xB7 Episode %d", next.season, next.episode);
  if (!next.title.empty()) {
    sb_puts(sb, " \xC2\xB7 ");
    sb_html(sb, next.title);
  }
  sb_puts(sb,
          "</p><p class='player-count'>Starts in <span id='nextCount'>8</span> s</p><div class='player-actions'>"
          "<a class='player-action primary' id='nextNow' href='");
  sb_html(sb, watch_href(v.id, next.season, next.episode));
  sb_puts(sb,
          "'>Play now</a><button class='player-action' id='nextCancel' type='button'>Cancel</button></div></div>\n");
}

// The menu the script fills (audio, subtitles, speed), the keyboard overview and the
// message panel.
void player_dialogs(sbuf& sb) {
  sb_puts(sb,
          "<div class='player-panel player-menu' id='menu' role='dialog' aria-label='Audio, subtitles and speed' "
          "hidden><div id='menuList'></div><button class='player-action' id='menuClose' type='button'>Close</button>"
          "</div>\n");
  sb_puts(sb,
          "<div class='player-panel player-keys' id='keys' role='dialog' aria-modal='false' "
          "aria-labelledby='keysTitle' hidden><h2 id='keysTitle'>Keyboard shortcuts</h2><dl>");
  for (const auto& [key, what] : kKeys) {
    sb_puts(sb, "<dt><kbd>");
    sb_html(sb, key);
    sb_puts(sb, "</kbd></dt><dd>");
    sb_html(sb, what);
    sb_puts(sb, "</dd>");
  }
  sb_puts(sb,
          "</dl><button class='player-action' id='keysClose' type='button'>Close</button></div>\n"
          "<div class='player-panel player-msg' id='msg' role='alert' hidden></div>\n");
}

}  // namespace

WatchView watch_view(const Value& watch, const Value* title_model) {
  WatchView view;
  view.id = text_of(watch, "id");
  view.title = text_of(watch, "title");
  view.year = text_of(watch, "year");
  const Value* tv = quor::json::get_present(watch, "isTV");
  view.is_tv = tv && tv->IsTrue();
  view.season = static_cast<int>(int_of(watch, "season", -1));
  view.episode = static_cast<int>(int_of(watch, "episode", -1));
  view.mode = text_of(watch, "mode");
  view.stream_url = text_of(watch, "stream_url");
  view.file_url = text_of(watch, "file_url");
  if (title_model && title_model->IsObject()) view.poster = text_of(*title_model, "poster");
  const Value* resume = quor::json::get_present(watch, "resume");
  view.resume = resume && resume->IsNumber() ? resume->GetDouble() : 0;
  view.duration = int_of(watch, "duration", 0);
  if (const Value* credits = quor::json::get_present(watch, "credits"); credits && credits->IsNumber())
    view.credits = credits->GetDouble();
  if (const Value* file = quor::json::get_present(watch, "file"); file && file->IsObject())
    view.size = int_of(*file, "size", 0);
  if (const Value* versions = quor::json::get_present(watch, "versions"); versions && versions->IsArray())
    for (const auto& name : versions->GetArray())
      view.versions.push_back(name.IsString() ? std::string(quor::json::as_view(name)) : std::string());
  view.version = static_cast<int>(int_of(watch, "version", -1));
  if (const Value* tracks = quor::json::get_present(watch, "tracks"); tracks && tracks->IsObject()) {
    view.audio_tracks = tracks_of(*tracks, "audio", "Audio");
    view.subtitle_tracks = tracks_of(*tracks, "subtitles", "Subtitles");
  }
  if (view.is_tv && view.season >= 0) find_episodes(title_model, view);
  if (!view.is_tv) find_picks(title_model, view);
  return view;
}

void quor_watch_page(sbuf& sb, const WatchView& v) {
  watch_head(sb, v);
  sb_puts(sb, "<body class='watch-body'>\n<main class='player' id='player'");
  player_attributes(sb, v);
  sb_puts(sb, ">\n");
  video_element(sb, v);
  top_row(sb, v);
  control_bar(sb, v);
  if (v.next)
    next_episode_panel(sb, v, *v.next);
  else if (!v.picks.empty())
    picks_panel(sb, v.picks);
  versions_nav(sb, v);
  player_dialogs(sb);
  sb_puts(sb, "</main>\n<script>\n");
  sb_puts(sb, quor_player_js());
  sb_puts(sb, "</script>\n</body></html>\n");
}

}  // namespace quor::web
