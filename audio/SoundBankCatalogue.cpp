// The sound-bank catalogue: events to banks, language folders, dependencies.
#include <pugixml.hpp>

#include <charconv>
#include <stdexcept>

#include "audio/SDKWwiseMgr.h"
#include "boot/resources/ResourceMgr.h"
#include "engine/runtime/Application.h"

namespace KXW::Wwise {

namespace {

// Thrown by the parsing helpers when the catalogue breaks a rule; InitXmlData catches it and keeps
// the old tables.
struct CatalogueError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Only a missing element is an error; an element that is present but empty gives an empty string.
std::string RequiredChildText(const pugi::xml_node& bank, const char* name) {
  pugi::xml_node n = bank.child(name);
  if (!n) throw CatalogueError(std::string("a SoundBank without ") + name);
  return n.text().get();
}

// Language folders are written with a backslash in the catalogue.
bool InFolder(const std::string& path) { return path.find('\\') != std::string::npos; }

// Turns a catalogue path into the form that CheckMultilingual builds, so
// "French(France)\Hero_VO.bnk" becomes "French(France)/Hero_VO".
std::string LanguageKey(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  // The erase length is fixed at 4, so BankExtensionName must stay four characters long. Each
  // occurrence is removed, not just one at the end.
  for (size_t at; (at = path.find(SDKWwiseMgr::BankExtensionName)) != std::string::npos;) path.erase(at, 4);
  return path;
}

// Gives the key under which a bank's dependencies are stored. It must agree with the name
// DoGetBankByEventName holds after CheckMultilingual, or the lookup there would miss. Both
// children are required even though only one forms the key.
std::string BankKey(const pugi::xml_node& bank) {
  const std::string path = RequiredChildText(bank, "Path");
  const std::string shortName = RequiredChildText(bank, "ShortName");
  return InFolder(path) ? LanguageKey(path) : shortName;
}

float ParseAttenuation(const char* text) {
  std::string_view s(text);
  float v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text has to be a number: "80m" parses as 80 but stops at the m, so it is refused
  // like "far".
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
    throw CatalogueError("MaxAttenuation is not a number: " + std::string(s));
  return v;
}

// The path is relative to the bank node. No match adds nothing, and a repeated Id counts once
// because the target is a set.
void SetMemoryFilesData(const pugi::xml_node& bank, const char* path, std::unordered_set<std::string>& into) {
  for (const pugi::xpath_node& f : bank.select_nodes(path)) {
    pugi::xml_attribute id = f.node().attribute("Id");
    if (!id) throw CatalogueError("a File without Id");
    into.insert(id.value());
  }
}

}  // namespace

// Finds which banks hold the media that another bank uses but does not contain. If Music excludes
// files 1 and 2, UI includes 1 and Common includes 2, Music needs UI and Common. Only these direct
// needs are recorded, not the needs of UI or Common in turn.
SoundBankUtils::DependenceMap SoundBankUtils::CalculateDependenceBank(const std::vector<pugi::xml_node>& banks) {
  // FindDependenceBank, in document order.
  std::vector<std::pair<std::string, BankMemoryFiles>> working;
  // Serves only to detect repeated keys; the vector keeps document order, which also fixes the
  // order of each dependency list.
  std::unordered_set<std::string> keys;
  for (const pugi::xml_node& bank : banks) {
    std::string key = BankKey(bank);
    if (!keys.insert(key).second) throw CatalogueError("two banks with the key " + key);
    BankMemoryFiles files;
    SetMemoryFilesData(bank, "IncludedMemoryFiles/File", files.includedMemoryFiles);
    SetMemoryFilesData(bank, "ExcludedMemoryFiles/File", files.excludedMemoryFiles);
    working.emplace_back(std::move(key), std::move(files));
  }
  // CompareFindDependence.
  DependenceMap result;
  for (const auto& [a, aFiles] : working) {
    // A bank that excludes nothing gets no entry, whereas one whose excluded files are found
    // nowhere gets an entry with an empty list. DoGetBankByEventName answers differently for the
    // two.
    if (aFiles.excludedMemoryFiles.empty()) continue;
    std::vector<std::string> needs;
    for (const auto& [b, bFiles] : working) {
      if (b == a || bFiles.includedMemoryFiles.empty()) continue;
      for (const std::string& id : aFiles.excludedMemoryFiles) {
        if (bFiles.includedMemoryFiles.contains(id)) {
          needs.push_back(b);
          // One shared file is enough; going on would list the same bank once for each further
          // match.
          break;
        }
      }
    }
    result[a] = std::move(needs);
  }
  return result;
}

// Adds one bank's events and language folder to the tables passed in. A throw can leave these half
// filled, so they must not be the live ones.
void SDKWwiseMgr::ParseSingleModelNode(const pugi::xml_node& bank, std::unordered_map<std::string, EventInfo>& events,
                                       std::unordered_map<std::string, std::string>& multilingual) {
  if (!bank) return;
  const std::string shortName = RequiredChildText(bank, "ShortName");
  const std::string path = RequiredChildText(bank, "Path");
  // Only banks in a language folder enter this table; the same folder and name twice is an error.
  if (InFolder(path) && !multilingual.emplace(LanguageKey(path), shortName).second)
    throw CatalogueError("two banks with the language key " + LanguageKey(path));
  pugi::xml_node included = bank.child("IncludedEvents");
  if (!included) return;
  for (pugi::xml_node ev = included.first_child(); ev; ev = ev.next_sibling()) {
    if (ev.type() != pugi::node_element) continue;
    std::string name = ev.attribute("Name").value();
    // The first bank in document order keeps the event. Language versions of a bank may therefore
    // repeat its events: the stored short name is the same, and the folder is chosen at lookup.
    if (events.contains(name)) continue;
    EventInfo info;
    info.bankName = shortName;
    // Without the attribute the default of EventInfo stands.
    if (pugi::xml_attribute a = ev.attribute("MaxAttenuation")) info.maxAttenuation = ParseAttenuation(a.value());
    events.emplace(std::move(name), std::move(info));
  }
}

// Builds complete tables without touching the manager's own. The nodes are handles into doc and
// end with it, so the result holds only copied strings.
SDKWwiseMgr::Catalogue SDKWwiseMgr::ReadCatalogue(const uint8_t* data, size_t size) {
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(data, size, pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) throw CatalogueError(std::string("not well-formed XML: ") + parsed.description());
  std::vector<pugi::xml_node> banks;
  for (const pugi::xpath_node& n : doc.select_nodes("SoundBanksInfo/SoundBanks/SoundBank")) banks.push_back(n.node());
  Catalogue out;
  out.banks = banks.size();
  if (banks.empty()) return out;
  for (const pugi::xml_node& b : banks) ParseSingleModelNode(b, out.events, out.multilingual);
  out.dependences = SoundBankUtils::CalculateDependenceBank(banks);
  return out;
}

// Replaces the tables under one lock, so that a reader holding bankLock cannot see new events
// beside old dependencies.
void SDKWwiseMgr::ApplyCatalogue(Catalogue&& catalogue) {
  std::lock_guard lock(bankLock);
  _soundBankEvents = std::move(catalogue.events);
  _multilingualSoundBankDics = std::move(catalogue.multilingual);
  // The short names are derived from the language table and must be rebuilt with it.
  // English(US)/Hero_VO and French(France)/Hero_VO both give the single name Hero_VO.
  _multilingualShortNames.clear();
  for (const auto& [key, shortName] : _multilingualSoundBankDics) _multilingualShortNames.insert(shortName);
  _dependenceBank = std::move(catalogue.dependences);
}

void SDKWwiseMgr::InitXmlData() {
  WWISE_LOG("streamingAssetsPath:" + engine::Application::PackagePath() + ",platform:" + GetPlatform());
  const std::string asset = WwiseABPathWithPlatform + "SoundbanksInfo" + ExtensionNameAddBytes;
  if (!ResourceMgr::Exists(asset)) {
    WWISE_LOG("SoundbanksInfo not find:" + asset);
    return;
  }
  // The new tables are built apart and swapped in whole, so a bad catalogue
  // leaves the old ones as they were.
  try {
    auto bytes = ResourceMgr::LoadTextBytes(asset);
    if (!bytes) throw CatalogueError("the asset did not load");
    Catalogue read = ReadCatalogue(bytes->data(), bytes->size());
    // A well-formed catalogue that lists no banks leaves the old tables in place and logs nothing
    // more.
    if (read.banks == 0) return;
    // The count is taken now because the next call moves the table away.
    const size_t events = read.events.size();
    ApplyCatalogue(std::move(read));
    WWISE_LOG("SoundbanksInfo read:" + asset + ",events:" + std::to_string(events) +
             ",banks:" + std::to_string(read.banks));
  } catch (const std::exception& e) {
    // Every standard exception ends here as an error in the log, so the caller carries on with the
    // old tables.
    WWISE_LOG("SoundbanksInfo unreadable:" + asset + "," + e.what(), true);
  }
}

// Resolves a short name to its language folder: the engine's current language if the catalogue has
// that folder, otherwise NormalLanguage. Returns false and passes the name through when no
// language version exists.
bool SDKWwiseMgr::CheckMultilingual(const std::string& bankName, std::string& languageBankName) {
  std::lock_guard lock(bankLock);
  if (!_multilingualShortNames.contains(bankName)) {
    if (&languageBankName != &bankName) languageBankName = bankName;
    return false;
  }
  // Built in a separate string because both parameters may refer to the same one, as in
  // DoGetBankByEventName. Writing to the output early would spoil the name needed for the
  // fallback.
  std::string candidate = ISoundEngine::Current().GetCurrentLanguage() + "/" + bankName;
  if (!_multilingualSoundBankDics.contains(candidate)) candidate = std::string(NormalLanguage) + "/" + bankName;
  WWISE_LOG("Use multilingualSoundBankDics******:" + candidate);
  languageBankName = std::move(candidate);
  return true;
}

// Answers the event's bank followed by its direct dependencies, joined by the separator, or an
// empty string when the event has no bank.
std::string SDKWwiseMgr::DoGetBankByEventName(const std::string& eventName, const std::string& separator) {
  if (eventName.empty()) {
    WWISE_LOG("eventName-IsNullOrEmpty:" + eventName);
    return {};
  }
  auto it = _soundBankEvents.find(eventName);
  if (it == _soundBankEvents.end()) {
    WWISE_LOG("GetEventBank-is-null-------------------------:" + eventName, true);
    return {};
  }
  std::string bank = it->second.bankName;
  if (bank.empty()) {
    WWISE_LOG("bankName-IsNullOrEmpty" + eventName, true);
    return {};
  }
  WWISE_LOG("GetEventBank-is-null-------------------------:" + bank);
  // From here on bank holds the name with its language folder, which is the key form of the
  // dependency table.
  CheckMultilingual(bank, bank);
  WWISE_LOG("CheckMultilingual_GetEventBank-------------------------:" + bank + ",eventName:" + eventName);
  auto dep = _dependenceBank.find(bank);
  if (dep == _dependenceBank.end()) return bank;
  WWISE_LOG("this_bank_dependencebank-------------------------:" + std::to_string(dep->second.size()) +
           "|bankName:" + bank);
  // The separator follows the bank even when the list is empty, giving "Common,", so a caller that
  // splits the result can get an empty last piece.
  std::string out = bank + separator;
  for (size_t i = 0; i < dep->second.size(); ++i) {
    if (i) out += separator;
    out += dep->second[i];
  }
  return out;
}

}  // namespace KXW::Wwise
