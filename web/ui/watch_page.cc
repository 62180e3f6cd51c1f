#include "web/ui/watch_page.h"

#include "web/core/links.h"
#include "web/ui/assets.h"
#include "web/ui/html.h"
#include "web/ui/page.h"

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

void attr(sbuf& sb, const char* name, std::string_view value) { html_attr(sb, name, value); }

std::string watch_href(std::string_view id, int season, int episode) {
  return quor_link("/watch?id=" + quor_url_encode(id) + "&s=" + std::to_string(season) + "&e=" + std::to_string(episode));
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

constexpr std::pair<const char*, const char*> kKeys[] = {
    {"Space or K", "Play or pause"}, {"J / L", "Back or forward 10 seconds"},
    {"\xE2\x86\x90 / \xE2\x86\x92", "Back or forward 5 seconds"}, {"\xE2\x86\x91 / \xE2\x86\x93", "Volume up or down"},
    {"M", "Mute"}, {"F", "Full screen"}, {"C", "Captions, when there are any"}, {"?", "Show or hide this overview"},
};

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
  const Value* resume = quor::json::get_present(watch, "resume");
  view.resume = resume && resume->IsNumber() ? resume->GetDouble() : 0;
  view.duration = int_of(watch, "duration", 0);
  if (const Value* file = quor::json::get_present(watch, "file"); file && file->IsObject())
    view.size = int_of(*file, "size", 0);
  if (view.is_tv && view.season >= 0) find_episodes(title_model, view);
  return view;
}

void quor_watch_page(sbuf& sb, const WatchView& v) {
  quor_document_head(sb, (v.title.empty() ? std::string("Watch") : v.title) + " \xC2\xB7 DRAVE+");
  sb_puts(sb, "<style>\n");
  sb_puts(sb, quor_theme_css());
  sb_puts(sb, quor_player_css());
  sb_puts(sb, "</style>\n</head>\n<body class='watch-body'>\n<main class='player' id='player'");
  attr(sb, "data-id", v.id);
  attr(sb, "data-mode", v.mode);
  attr(sb, "data-src", v.stream_url);
  attr(sb, "data-hls", v.hls_link);
  attr(sb, "data-progress", quor_link("/progress"));
  sb_printf(sb, " data-season='%d' data-episode='%d' data-resume='%.3f' data-duration='%lld' data-size='%lld'",
            v.season, v.episode, v.resume, static_cast<long long>(v.duration), static_cast<long long>(v.size));
  if (v.next) attr(sb, "data-next", watch_href(v.id, v.next->season, v.next->episode));
  sb_puts(sb, ">\n<video id='video' playsinline preload='auto' aria-label='");
  sb_html(sb, v.title.empty() ? std::string_view("Video") : std::string_view(v.title));
  sb_puts(sb, "'></video>\n<div class='player-top'><a class='pbtn player-back' id='back' href='");
  sb_html(sb, quor_link("/title?id=" + quor_url_encode(v.id)));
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
  sb_puts(sb, "</div><button class='pbtn' id='keysBtn' type='button' aria-label='Keyboard shortcuts' "
              "aria-haspopup='dialog'>?</button></div>\n");

  sb_puts(sb, "<div class='player-bar' id='bar'><input type='range' id='seek' class='player-seek' min='0' max='");
  sb_printf(sb, "%lld", static_cast<long long>(v.duration > 0 ? v.duration : 0));
  sb_puts(sb, "' step='0.1' value='0' aria-label='Position'><div class='player-row'>");
  icon_button(sb, "playBtn", "Play", "K", kPlayIcon);
  icon_button(sb, "backBtn", "Back 10 seconds", "J", kRewindIcon);
  icon_button(sb, "fwdBtn", "Forward 10 seconds", "L", kForwardIcon);
  sb_puts(sb, "<span class='player-time' id='time' aria-live='off'>0:00 / 0:00</span><span class='player-fill'></span>");
  icon_button(sb, "muteBtn", "Mute", "M", kVolumeIcon);
  sb_puts(sb, "<input type='range' id='volume' class='player-volume' min='0' max='1' step='0.05' value='1' "
              "aria-label='Volume'>");
  icon_button(sb, "ccBtn", "Captions", "C", kCaptionIcon);
  icon_button(sb, "fullBtn", "Full screen", "F", kFullIcon);
  sb_puts(sb, "</div></div>\n");

  if (v.next) {
    sb_puts(sb, "<div class='player-panel player-next' id='next' hidden><p>Next: Season ");
    sb_printf(sb, "%d \xC2\xB7 Episode %d", v.next->season, v.next->episode);
    if (!v.next->title.empty()) {
      sb_puts(sb, " \xC2\xB7 ");
      sb_html(sb, v.next->title);
    }
    sb_puts(sb, "</p><p class='player-count'>Starts in <span id='nextCount'>8</span> s</p><div class='player-actions'>"
                "<a class='player-action primary' id='nextNow' href='");
    sb_html(sb, watch_href(v.id, v.next->season, v.next->episode));
    sb_puts(sb, "'>Play now</a><button class='player-action' id='nextCancel' type='button'>Cancel</button></div></div>\n");
  }
  sb_puts(sb, "<div class='player-panel player-keys' id='keys' role='dialog' aria-modal='false' "
              "aria-labelledby='keysTitle' hidden><h2 id='keysTitle'>Keyboard shortcuts</h2><dl>");
  for (const auto& [key, what] : kKeys) {
    sb_puts(sb, "<dt><kbd>");
    sb_html(sb, key);
    sb_puts(sb, "</kbd></dt><dd>");
    sb_html(sb, what);
    sb_puts(sb, "</dd>");
  }
  sb_puts(sb, "</dl><button class='player-action' id='keysClose' type='button'>Close</button></div>\n"
              "<div class='player-panel player-msg' id='msg' role='alert' hidden></div>\n</main>\n<script>\n");
  sb_puts(sb, quor_player_js());
  sb_puts(sb, "</script>\n</body></html>\n");
}

}  // namespace quor::web
