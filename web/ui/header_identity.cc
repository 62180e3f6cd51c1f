#include "web/ui/header_identity.h"

#include "common/identity_file.h"
#include "web/core/config.h"
#include "web/core/gate.h"
#include "web/core/model_cache.h"
#include "web/ui/jread.h"
#include "web/ui/ui.h"

namespace quor::web {

namespace {

// Dark enough for white 12 px bold text (each at least 4.5:1), far enough apart to tell
// profiles apart.
constexpr std::string_view kAvatarColours[] = {"#0b6bcb", "#7c3aed", "#b4235a", "#0f766e",
                                               "#b45309", "#4d7c0f", "#be123c", "#4338ca"};

std::optional<HeaderIdentity> load_identity() {
  // Only a signed-in visitor of a gated site has a chip to fill.
  const int mode = quor_auth_mode();
  if (mode == QUOR_AUTH_NONE || (mode == QUOR_AUTH_PASSWORD && quor_config("QUOR_PASSWORD", "").empty()))
    return std::nullopt;
  // The credential the gate already checked, not a second look at the signed-out list.
  const bool signed_in =
      mode == QUOR_AUTH_PASSWORD ? quor_gate_credential() != QuorCredential::none : quor_authenticated();
  if (!signed_in) return std::nullopt;
  // Without a DRAVE+ user there is no account to ask for.
  if (quor_user_id().empty()) return std::nullopt;
  quor_api_result api;
  KeptModelInfo kept;
  if (!quor_api_get_revalidated("/account", api, kept) || api.status != 200) return std::nullopt;
  const auto doc = quor::json::Doc::parse(api.body);
  if (!doc) return std::nullopt;
  return quor_identity_from_account(doc->root());
}

}  // namespace

std::optional<HeaderIdentity> quor_identity_from_account(const quor::json::Value& account) {
  if (!account.IsObject()) return std::nullopt;
  const quor::json::Value* active = quor::json::get_present(account, "profile");
  const quor::json::Value* list = jget_items(account, "profiles");
  if (!active || !list) return std::nullopt;
  const int id = jread_int(active);
  for (const quor::json::Value& p : list->GetArray()) {
    if (!p.IsObject() || jread_int(quor::json::get_present(p, "id")) != id) continue;
    const auto name = jget_str(p, "name");
    if (!name) return std::nullopt;
    HeaderIdentity who;
    who.name = std::string(name->substr(0, 255));
    who.picture = std::string(jget_str(p, "poster").value_or(""));
    who.profile = id;
    return who;
  }
  return std::nullopt;
}

const std::optional<HeaderIdentity>& quor_header_identity() {
  static const std::optional<HeaderIdentity> who = load_identity();
  return who;
}

std::string quor_owner_label() {
  std::string name, email;
  if (quor_auth_mode() == QUOR_AUTH_PASSWORD) {
    if (const auto id = identity_file_read(quor_web_data_dir() + "/identity.json")) {
      name = id->name;
      email = id->email;
    }
  } else {
    email = quor_user_email();
  }
  std::string label = !name.empty() ? name : !email.empty() ? email : "Owner";
  if (label.size() > 255) label.resize(255);
  return label;
}

std::string quor_header_identity_signature() {
  const auto& who = quor_header_identity();
  if (!who) return "owner\n" + quor_owner_label();
  return std::to_string(who->profile) + "\n" + who->name + "\n" + who->picture;
}

std::string_view quor_avatar_colour(int profile) {
  constexpr int n = static_cast<int>(std::size(kAvatarColours));
  return kAvatarColours[profile < 0 ? 0 : profile % n];
}

}  // namespace quor::web
