/*
 * Parses the model configuration XML into records and answers lookups by model id. Text flows from
 * ResourceMgr through LoadAllModelConfig into LoadModelConfigText, where ReadModel turns one
 * element after another into a record; a problem throws BadConfig, which is caught there, logged
 * and turned into false. The static table, the default id and the default record are shared state:
 * the reader replaces the first two together, while Init and ReloadModelConfig set the third. The
 * name and resource fallback therefore needs one of those two to have run.
 */
#include "act/model/ModelMgr.h"

#include <pugixml.hpp>

#include <stdexcept>

#include "boot/resources/ResourceMgr.h"
#include "core/common/Common.h"
#include "core/log/D.h"
#include "engine/text/Parse.h"

namespace KXW {
namespace {

// Why a file was refused; the message names the element.
struct BadConfig : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Quoted(std::string_view s) {
  std::string out = "'";
  out += s;
  out += "'";
  return out;
}

// The parser passed in runs for an attribute that is present, so a missing one gives the fallback
// while battle_scale='' is an error. The exception leaves through ParseXmlNodeAttribute up to
// LoadModelConfigText.
float Number(const pugi::xml_node& node, const char* name, float fallback, const std::string& where) {
  return Common::ParseXmlNodeAttribute(node, name, fallback, [&](const std::string& text) {
    float v = 0.0f;
    if (!engine::text::TryParseFloat(text, v)) {
      std::string msg = where;
      msg += ": <";
      msg += node.name();
      msg += "> ";
      msg += name;
      msg += " is not a number: ";
      msg += Quoted(text);
      throw BadConfig(msg);
    }
    return v;
  });
}

// A missing child comes back from pugixml as a null node, which tests false. The element may be
// empty: its attributes then take their defaults.
pugi::xml_node Required(const pugi::xml_node& model, const char* child, const std::string& where) {
  pugi::xml_node n = model.child(child);
  if (!n) {
    std::string msg = where;
    msg += " has no <";
    msg += child;
    msg += ">";
    throw BadConfig(msg);
  }
  return n;
}

// index counts from zero and messages from one: index 1 with id y reads model 2 (id 'y'). The id
// is read first so that later errors can name the record.
std::shared_ptr<ModelConfigInfo> ReadModel(const pugi::xml_node& model, size_t index) {
  auto mci = std::make_shared<ModelConfigInfo>();
  mci->ID = Common::ParseXmlNodeAttribute(model, "id", "");
  std::string where = "model ";
  where += std::to_string(index + 1);
  where += " (id ";
  where += Quoted(mci->ID);
  where += ")";
  mci->Name = Common::ParseXmlNodeAttribute(model, "name", "");
  // Name must be read before this line and the res lines below, since it is their fallback.
  mci->DisplayModel = Common::ParseXmlNodeAttribute(model, "display_model", mci->Name);
  mci->InverseMBS = Number(model, "mbs", 1.0f, where);

  const pugi::xml_node hit = Required(model, "hit_time", where);
  // All ten keys are stored, absent ones as 0, so GetHitTime warns for a known model only when the
  // key is outside the list.
  for (const std::string& key : ModelMgr::HitTimeKeys()) mci->HitTimes[key] = Number(hit, key.c_str(), 0.0f, where);
  const pugi::xml_node scale = Required(model, "scale", where);
  mci->BattleScale = Number(scale, "battle_scale", 1.0f, where);
  mci->IntroScale = Number(scale, "intro_scale", 1.0f, where);
  const pugi::xml_node res = Required(model, "res", where);
  mci->ResLow = Common::ParseXmlNodeAttribute(res, "low", mci->Name);
  mci->ResHigh = Common::ParseXmlNodeAttribute(res, "high", mci->Name);

  if (const pugi::xml_node sounds = model.child("action_sound")) {
    for (const pugi::xml_node action : sounds.children()) {
      // Stray text between actions is a child node too, and its empty name would become an action.
      if (action.type() != pugi::node_element) continue;
      ModelSoundEffectInfo info{action.name(), Common::ParseXmlNodeAttribute(action, "sound_name", "")};
      if (!mci->ActionSounds.emplace(info.ActionName, info).second) {
        std::string msg = where;
        msg += ": the action ";
        msg += Quoted(info.ActionName);
        msg += " is given twice";
        throw BadConfig(msg);
      }
    }
  }
  if (const pugi::xml_node atk = model.child("atk_set")) {
    for (const char* key : {"remote_set", "close_set"}) {
      std::string value = Common::ParseXmlNodeAttribute(atk, key, "");
      // An empty value is dropped, so GetAttackSet reports it the same way as an absent key.
      if (!value.empty()) mci->AtkSet[key] = std::move(value);
    }
  }
  return mci;
}

}  // namespace

std::string ModelConfigInfo::GetModelResName(ModelQuality quality) const {
  switch (quality) {
    case ModelQuality::High:
      return ResHigh;
    case ModelQuality::Low:
      return ResLow;
  }
  D::Error("Illegal model quality: {0}", static_cast<int>(quality));
  return "";
}

const std::vector<std::string>& ModelMgr::HitTimeKeys() {
  static const std::vector<std::string> keys = {"atk_remote",    "atk_close",      "cast_ready",        "cast_hit",
                                                "cast_recover",  "camera_delay",   "cast_hit_back",     "cast_hit_after",
                                                "cast_hit_s1_after", "cast_hit_s2_after"};
  return keys;
}

void ModelMgr::Init() {
  if (!LoadAllModelConfig()) return;
  if (auto it = _modelConfigInfoMap.byId.find(m_DefaultModelId); it != _modelConfigInfoMap.byId.end()) {
    defaultMci_ = it->second;
  } else {
    std::string msg = PREWARNING;
    msg += "Default model config information not found.";
    D::Warning(msg);
  }
}

bool ModelMgr::LoadAllModelConfig() {
  std::optional<std::string> text = ResourceMgr::LoadText(kConfigPath);
  if (!text) {
    std::string msg = PREWARNING;
    msg += "Failed to load model config information.";
    D::Assert(false, msg);
    return false;
  }
  return LoadModelConfigText(*text);
}

bool ModelMgr::LoadModelConfigText(std::string_view text) {
  try {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
      std::string msg = "the file is not XML (";
      msg += parsed.description();
      msg += " at byte ";
      msg += std::to_string(parsed.offset);
      msg += ")";
      throw BadConfig(msg);
    }
    const pugi::xml_node root = doc.child("model_config");
    if (!root) throw BadConfig("no <model_config> root element");
    const pugi::xml_attribute def = root.attribute("default");
    if (!def) throw BadConfig("<model_config> has no default");
    Table table;
    size_t index = 0;
    for (const pugi::xml_node model : root.children("model")) {
      // The increment takes effect after the old value is passed on: ReadModel gets 0 for the
      // first model, and index is already 1 when the duplicate message below uses it.
      std::shared_ptr<ModelConfigInfo> mci = ReadModel(model, index++);
      if (!table.byId.emplace(mci->ID, mci).second) {
        std::string msg = "model ";
        msg += std::to_string(index);
        msg += ": the id ";
        msg += Quoted(mci->ID);
        msg += " is given twice";
        throw BadConfig(msg);
      }
      table.order.push_back(mci->ID);
    }
    // Nothing from here on throws BadConfig, so a refused file changes neither the table nor the
    // default id. Whether the default id names a record is not checked here; Init and
    // ReloadModelConfig look it up.
    _modelConfigInfoMap = std::move(table);
    m_DefaultModelId = def.value();
    return true;
  } catch (const BadConfig& e) {
    std::string msg = PREWARNING;
    msg += "Model config not loaded, the earlier table stays: ";
    msg += e.what();
    D::Error(msg);
    return false;
  }
}

// Without the second lookup defaultMci_ would go on pointing at the record of the replaced table.
// If the new default id is unknown it does so, without a message, and the shared pointer keeps
// that record alive.
void ModelMgr::ReloadModelConfig() {
  if (!LoadAllModelConfig()) return;
  if (auto it = _modelConfigInfoMap.byId.find(m_DefaultModelId); it != _modelConfigInfoMap.byId.end())
    defaultMci_ = it->second;
}

// The raw pointer is borrowed from the table and is good until the next successful load or reset.
const ModelConfigInfo* ModelMgr::Find(const std::string& id) {
  auto it = _modelConfigInfoMap.byId.find(id);
  return it == _modelConfigInfoMap.byId.end() ? nullptr : it->second.get();
}

// mci is written in both cases, so a miss clears whatever the caller had in it. A hit shares
// ownership, and the record outlives a reload.
bool ModelMgr::GetMci(const std::string& id, std::shared_ptr<ModelConfigInfo>& mci) {
  auto it = _modelConfigInfoMap.byId.find(id);
  mci = it == _modelConfigInfoMap.byId.end() ? nullptr : it->second;
  return mci != nullptr;
}

bool ModelMgr::Contains(const std::string& id) { return Find(id) != nullptr; }

std::string ModelMgr::GetModelName(const std::string& id) {
  const ModelConfigInfo* mci = Find(id);
  if (!mci) mci = defaultMci_.get();
  return mci ? mci->Name : std::string();
}

std::string ModelMgr::GetModelResName(const std::string& id, ModelQuality quality) {
  const ModelConfigInfo* mci = Find(id);
  if (!mci) mci = defaultMci_.get();
  return mci ? mci->GetModelResName(quality) : std::string();
}

float ModelMgr::GetHitTime(const std::string& id, const std::string& hitName) {
  const ModelConfigInfo* mci = Find(id);
  if (mci) {
    if (auto it = mci->HitTimes.find(hitName); it != mci->HitTimes.end()) return it->second;
  }
  std::string msg = PREWARNING;
  msg += "Failed to get '{0}' from model '{1}', 0.0f returned.";
  D::Warning(msg, hitName, mci ? mci->Name : id);
  return 0.0f;
}

std::optional<std::string> ModelMgr::GetAttackSet(const std::string& id, const std::string& attName) {
  const ModelConfigInfo* mci = Find(id);
  if (!mci) return std::nullopt;
  auto it = mci->AtkSet.find(attName);
  if (it == mci->AtkSet.end()) return std::nullopt;
  return it->second;
}

// An unknown id, an unknown action and an action without sound_name look the same to the caller:
// an empty string.
std::string ModelMgr::GetActionSoundName(const std::string& id, const std::string& actionName) {
  const ModelConfigInfo* mci = Find(id);
  if (!mci) return "";
  auto it = mci->ActionSounds.find(actionName);
  return it == mci->ActionSounds.end() ? std::string() : it->second.SoundName;
}

// The map has no order of its own; the separate vector holds the file's.
std::vector<std::string> ModelMgr::GetAllModelIDs() { return _modelConfigInfoMap.order; }

void ModelMgr::ResetForTests() {
  m_DefaultModelId.clear();
  _modelConfigInfoMap = Table{};
  defaultMci_.reset();
}

}  // namespace KXW
