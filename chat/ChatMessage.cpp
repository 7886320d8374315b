/*
 * Converts chat payloads to and from JSON, builds them from typed values and renders messages as
 * text for display. On the way out, PayloadHelper makes a typed value, CreatePayload puts it in
 * the slot its type selects, and ToJson writes the result. On the way in, FromJson rebuilds the
 * same structure member by member and throws on a member of the wrong kind. The ValueJson and
 * ReadValue helpers carry the two directions, so a member added to a payload class must be entered
 * on both sides under the same name.
 */
#include "chat/ChatMessage.h"

#include <stdexcept>

#include "chat/JsonText.h"
#include "engine/text/DateTime.h"
#include "engine/text/Format.h"

namespace KXW::Chat {
namespace {

using json::Json;
using json::Of;
using json::Read;

// Unset and empty stay distinct: no map gives null, an empty map gives an empty object, and the
// reader below keeps that difference.
Json Of(const TextMap& m) {
  if (!m) return nullptr;
  Json out = Json::object();
  for (const auto& [k, v] : *m) out[k] = v;
  return out;
}

void Base(Json& j, const PayloadValueBase& v) {
  j["payloadTypeInString"] = Of(v.payloadTypeInString);
  j["payloadTypeInEnum"] = static_cast<int32_t>(v.payloadTypeInEnum);
}

// Declared without a general body, so each payload class needs its own specialization; one without
// it compiles but does not link. A null pointer becomes JSON null in each of them.
template <class V>
Json ValueJson(const std::shared_ptr<V>& v);

template <>
Json ValueJson(const std::shared_ptr<TextPayloadVal>& v) {
  if (!v) return nullptr;
  Json j = {{"content", Of(v->content)}, {"contentTranslated", Of(v->contentTranslated)}};
  Base(j, *v);
  return j;
}
template <>
Json ValueJson(const std::shared_ptr<ImagePayloadVal>& v) {
  if (!v) return nullptr;
  Json j = {{"mediaUrl", Of(v->mediaUrl)}, {"title", Of(v->title)}, {"titleTranslated", Of(v->titleTranslated)}};
  Base(j, *v);
  return j;
}
template <>
Json ValueJson(const std::shared_ptr<AudioPayloadVal>& v) {
  if (!v) return nullptr;
  Json j = {{"mediaUrl", Of(v->mediaUrl)},
            {"mediaUrlTranslated", Of(v->mediaUrlTranslated)},
            {"content", Of(v->content)},
            {"contentTranslated", Of(v->contentTranslated)}};
  Base(j, *v);
  return j;
}
template <>
Json ValueJson(const std::shared_ptr<VideoPayloadVal>& v) {
  if (!v) return nullptr;
  Json j = {{"mediaUrl", Of(v->mediaUrl)}};
  Base(j, *v);
  return j;
}
template <>
Json ValueJson(const std::shared_ptr<UserDefinedPayloadVal>& v) {
  if (!v) return nullptr;
  Json j = {{"data", Of(v->data)}};
  Base(j, *v);
  return j;
}

// The exception leaves FromJson, so a caller handling text from outside has to catch it.
[[noreturn]] void Malformed(const std::string& what) { throw std::runtime_error("malformed payload: " + what); }

// Reading by member name: a missing member keeps its default, a member of the wrong kind fails.
void Read(const Json& j, const char* name, TextMap& out) {
  auto it = j.find(name);
  if (it == j.end()) return;
  // Unlike a missing member, an explicit null clears whatever out held.
  if (it->is_null()) {
    out.reset();
    return;
  }
  if (!it->is_object()) Malformed(name);
  std::map<std::string, std::string> map;
  for (auto m = it->begin(); m != it->end(); ++m) {
    // A null entry is skipped while any other non-string fails: {"en": "hi", "fr": null} gives one
    // entry, {"en": 5} throws.
    if (m->is_null()) continue;
    if (!m->is_string()) Malformed(name);
    map[m.key()] = m->get<std::string>();
  }
  // Assigned only after each entry has been read, so a failure midway leaves out unchanged.
  out = std::move(map);
}
void Read(const Json& j, const char* name, PayloadType& out) {
  auto it = j.find(name);
  if (it == j.end()) return;
  // Null is not accepted here, unlike for maps, and neither is a fraction such as 1.0.
  if (!it->is_number_integer()) Malformed(name);
  const int64_t v = it->get<int64_t>();
  // Keeps the cast from cutting off high bits: 2147483648 fails instead of turning negative.
  // Whether a PayloadType is defined for the number is not checked, so code using the result must
  // cope with unknown types.
  if (v < INT32_MIN || v > INT32_MAX) Malformed(name);
  out = static_cast<PayloadType>(v);
}
void ReadBase(const Json& j, PayloadValueBase& v) {
  Read(j, "payloadTypeInString", v.payloadTypeInString);
  Read(j, "payloadTypeInEnum", v.payloadTypeInEnum);
}

// Missing and null both leave out as it was, which is null in a fresh Payload. The common members
// are read first, then fields reads those of the class; out is set last, so an exception never
// leaves a half-read value behind.
template <class V, class F>
void ReadValue(const Json& j, const char* name, std::shared_ptr<V>& out, F fields) {
  auto it = j.find(name);
  if (it == j.end() || it->is_null()) return;
  if (!it->is_object()) Malformed(name);
  auto v = std::make_shared<V>();
  ReadBase(*it, *v);
  fields(*it, *v);
  out = std::move(v);
}

}  // namespace

// Writes each member even when it is unset, as null, so the set of names is the same for each
// payload type.
std::string Payload::ToJson() const {
  Json j = {{"payloadTypeInString", Of(payloadTypeInString)},
            {"payloadTypeInEnum", static_cast<int32_t>(payloadTypeInEnum)},
            {"meta", Of(meta)},
            {"textPayloadValue", ValueJson(textPayloadValue)},
            {"imagePayloadValue", ValueJson(imagePayloadValue)},
            {"audioPayloadValue", ValueJson(audioPayloadValue)},
            {"videoPayloadValue", ValueJson(videoPayloadValue)},
            {"userDefinedPayloadValue", ValueJson(userDefinedPayloadValue)},
            {"source", Of(source)}};
  return json::Dump(j);
}

// Returns null for the JSON text null and throws for text that is not JSON, is nested too deeply
// or is not an object, so callers need both a null check and a catch. Unknown members are ignored.
// The declared type is not compared with the value members present.
std::shared_ptr<Payload> Payload::FromJson(const std::string& text) {
  bool tooDeep = false;
  Json j = json::Parse(text, &tooDeep);
  // Tested before the general parse failure, so excessive depth gets its own message.
  if (tooDeep) Malformed("nested deeper than " + std::to_string(json::kMaxDepth) + " levels");
  if (j.is_discarded()) Malformed("not JSON");
  if (j.is_null()) return nullptr;
  if (!j.is_object()) Malformed("not an object");
  auto p = std::make_shared<Payload>();
  Read(j, "payloadTypeInString", p->payloadTypeInString);
  Read(j, "payloadTypeInEnum", p->payloadTypeInEnum);
  Read(j, "meta", p->meta);
  ReadValue(j, "textPayloadValue", p->textPayloadValue, [](const Json& o, TextPayloadVal& v) {
    Read(o, "content", v.content);
    Read(o, "contentTranslated", v.contentTranslated);
  });
  ReadValue(j, "imagePayloadValue", p->imagePayloadValue, [](const Json& o, ImagePayloadVal& v) {
    Read(o, "mediaUrl", v.mediaUrl);
    Read(o, "title", v.title);
    Read(o, "titleTranslated", v.titleTranslated);
  });
  ReadValue(j, "audioPayloadValue", p->audioPayloadValue, [](const Json& o, AudioPayloadVal& v) {
    Read(o, "mediaUrl", v.mediaUrl);
    Read(o, "mediaUrlTranslated", v.mediaUrlTranslated);
    Read(o, "content", v.content);
    Read(o, "contentTranslated", v.contentTranslated);
  });
  ReadValue(j, "videoPayloadValue", p->videoPayloadValue,
            [](const Json& o, VideoPayloadVal& v) { Read(o, "mediaUrl", v.mediaUrl); });
  ReadValue(j, "userDefinedPayloadValue", p->userDefinedPayloadValue,
            [](const Json& o, UserDefinedPayloadVal& v) { Read(o, "data", v.data); });
  Read(j, "source", p->source);
  return p;
}

const char* MsgTypeName(MsgType type) {
  switch (type) {
    case MsgType::Invalid: return "Invalid";
    case MsgType::PeerToPeer: return "PeerToPeer";
    case MsgType::PeerToGroup: return "PeerToGroup";
    case MsgType::Error: return "Error";
  }
  // Reached for a number outside the named types, which a cast can produce.
  return "";
}

// The payload appears only as a fixed type name, so its content does not get into the text. An
// unset field and an empty one look the same.
std::string ChatMessage::ToString() const {
  std::string time;
  try {
    time = engine::text::FormatDateTime(timeStamp, "G");
  } catch (const std::exception&) {
    time = std::to_string(timeStamp);  // -1 marks an unreadable body: no date to show
  }
  return engine::text::Format(
      "ChatMessage: from = {0}; to = {1}; messageType = {2}; payload = {3}; timeStamp = {4}; historyId = {5}",
      {from.value_or(""), to.value_or(""), MsgTypeName(messageType), payload ? "KXW.Chat.Payload" : "",
       time, historyId.value_or("")});
}

// Gives null when there is no value or its type word is unset or empty, so callers must check the
// result. The payload shares the value with the caller instead of copying it: later changes to the
// value show up in the payload.
std::shared_ptr<Payload> PayloadHelper::CreatePayload(const std::shared_ptr<PayloadValueBase>& value, const Text& meta) {
  if (!value || !value->payloadTypeInString || value->payloadTypeInString->empty()) return nullptr;
  auto p = std::make_shared<Payload>();
  p->payloadTypeInString = value->payloadTypeInString;
  p->payloadTypeInEnum = value->payloadTypeInEnum;
  p->meta = meta;
  // The enum picks the slot and the cast checks the object's real class. If the two disagree, or
  // the enum is none of these five, the payload keeps its type but all value slots stay null.
  switch (value->payloadTypeInEnum) {
    case PayloadType::TextType: p->textPayloadValue = std::dynamic_pointer_cast<TextPayloadVal>(value); break;
    case PayloadType::ImageType: p->imagePayloadValue = std::dynamic_pointer_cast<ImagePayloadVal>(value); break;
    case PayloadType::AudioType: p->audioPayloadValue = std::dynamic_pointer_cast<AudioPayloadVal>(value); break;
    case PayloadType::VideoType: p->videoPayloadValue = std::dynamic_pointer_cast<VideoPayloadVal>(value); break;
    case PayloadType::UserdefinedType:
      p->userDefinedPayloadValue = std::dynamic_pointer_cast<UserDefinedPayloadVal>(value);
      break;
  }
  return p;
}

namespace {
// Sets the type word and the enum together so that they agree; CreatePayload needs the first to be
// non-empty and chooses the slot by the second.
template <class V>
std::shared_ptr<V> Typed(const char* word, PayloadType type) {
  auto v = std::make_shared<V>();
  v->payloadTypeInString = std::string(word);
  v->payloadTypeInEnum = type;
  return v;
}
}  // namespace

std::shared_ptr<TextPayloadVal> PayloadHelper::CreateTextPayloadValue(const Text& content,
                                                                      const TextMap& contentTranslated) {
  auto v = Typed<TextPayloadVal>("text", PayloadType::TextType);
  // Unset content becomes an empty string here, whereas the other creators keep unset texts unset.
  v->content = content.value_or("");
  v->contentTranslated = contentTranslated;
  return v;
}

std::shared_ptr<ImagePayloadVal> PayloadHelper::CreateImagePayloadValue(const Text& mediaUrl, const Text& title,
                                                                        const TextMap& titleTranslated) {
  auto v = Typed<ImagePayloadVal>("image", PayloadType::ImageType);
  v->mediaUrl = mediaUrl;
  v->title = title;
  v->titleTranslated = titleTranslated;
  return v;
}

std::shared_ptr<AudioPayloadVal> PayloadHelper::CreateAudioPayloadValue(const Text& mediaUrl,
                                                                        const TextMap& mediaUrlTranslated,
                                                                        const Text& content,
                                                                        const TextMap& contentTranslated) {
  auto v = Typed<AudioPayloadVal>("audio", PayloadType::AudioType);
  v->mediaUrl = mediaUrl;
  v->mediaUrlTranslated = mediaUrlTranslated;
  v->content = content;
  v->contentTranslated = contentTranslated;
  return v;
}

std::shared_ptr<VideoPayloadVal> PayloadHelper::CreateVideoPayloadValue(const Text& mediaUrl) {
  auto v = Typed<VideoPayloadVal>("video", PayloadType::VideoType);
  v->mediaUrl = mediaUrl;
  return v;
}

// The data is stored as given; nothing here looks into it.
std::shared_ptr<UserDefinedPayloadVal> PayloadHelper::CreateUserDefinedPayloadValue(const Text& data) {
  auto v = Typed<UserDefinedPayloadVal>("userdefined", PayloadType::UserdefinedType);
  v->data = data;
  return v;
}

}  // namespace KXW::Chat
