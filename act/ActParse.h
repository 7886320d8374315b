#pragma once
// The act manager's parse of act sets: the start-time grammar, the property
// grammar (static "value", external "#key", a family "$name_%i%" of five
// external keys, dynamic "@formula") and the sorted indexes; and the act
// kinds known by type word. Problems are logged and the parse goes on.
#include <memory>
#include <string>
#include <vector>

#include "act/ActSetData.h"

namespace KXW::Act {

class ActMgr {
 public:
  enum class ActTriggerType : int32_t { Time = 0, Point = 1, Event = 2 };

  // Act kinds by type word (the class "KXW.Act." + word); each kind registers at start-up.
  static void RegisterActKind(const std::string& typeWord);
  static bool HasActKind(const std::string& typeWord);
  static void UnregisterActKind(const std::string& typeWord);

  static ActTriggerType CheckActTriggerType(const std::string& text);
  static void ParseActSetData(const std::vector<std::shared_ptr<ActSetData>>& sets);
  static void ParseActSetDataProperties(ActSetData& actSetData);
  static void ParseActDataProperties(ActData& actData, const std::string& actSetName);
};

}  // namespace KXW::Act
