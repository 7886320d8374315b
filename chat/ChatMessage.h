/*
 * Holds the data of one chat message and of the JSON body it carries. A PayloadHelper builder
 * makes a typed value, CreatePayload wraps it in a Payload, ToJson turns that into the body text,
 * and FromJson rebuilds the payload on the receiving side. The kind of content is stated as a word
 * and as an enum, in the value and again in the payload around it.
 */
#pragma once
// A chat message as the game sees it, and the payload its body carries.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace KXW::Chat {

enum class MsgType : int32_t { Invalid = 0, PeerToPeer = 1, PeerToGroup = 2, Error = 3 };
enum class PayloadType : int32_t { TextType = 0, ImageType = 1, AudioType = 2, VideoType = 3, UserdefinedType = 4 };

using Text = std::optional<std::string>;  // absent where scripts pass nil and JSON holds null
using TextMap = std::optional<std::map<std::string, std::string>>;

// CreatePayload takes values through this base, so one call serves each kind. The type word must
// be set before that: a TextPayloadVal made by hand has none and gives no payload, while the
// builders fill it in.
class PayloadValueBase {
 public:
  virtual ~PayloadValueBase() = default;
  Text payloadTypeInString;
  PayloadType payloadTypeInEnum = PayloadType::TextType;
};

class TextPayloadVal : public PayloadValueBase {
 public:
  Text content;
  TextMap contentTranslated;
};

class ImagePayloadVal : public PayloadValueBase {
 public:
  Text mediaUrl;
  Text title;
  TextMap titleTranslated;
};

class AudioPayloadVal : public PayloadValueBase {
 public:
  Text mediaUrl;
  TextMap mediaUrlTranslated;
  Text content;
  TextMap contentTranslated;
};

class VideoPayloadVal : public PayloadValueBase {
 public:
  Text mediaUrl;
};

class UserDefinedPayloadVal : public PayloadValueBase {
 public:
  Text data;
};

class Payload {
 public:
  Text payloadTypeInString;
  PayloadType payloadTypeInEnum = PayloadType::TextType;
  Text meta;
  // The value's enum decides which of these five is filled, and the payload shares the object
  // instead of copying it. A text value sets the first and leaves the other four null, so check
  // for null before reading one.
  std::shared_ptr<TextPayloadVal> textPayloadValue;
  std::shared_ptr<ImagePayloadVal> imagePayloadValue;
  std::shared_ptr<AudioPayloadVal> audioPayloadValue;
  std::shared_ptr<VideoPayloadVal> videoPayloadValue;
  std::shared_ptr<UserDefinedPayloadVal> userDefinedPayloadValue;
  // Also what a body without a source member reads as.
  Text source = std::string("player");

  // The body text: compact JSON, every member written, absent ones as null.
  std::string ToJson() const;
  // Reads a body; "null" gives no payload. Throws std::runtime_error on a malformed body.
  static std::shared_ptr<Payload> FromJson(const std::string& json);
};

struct ChatMessage {
  static constexpr const char* SystemSender = "platform@localhost";

  Text id;
  Text from;
  Text to;
  std::shared_ptr<Payload> payload;
  MsgType messageType = MsgType::Invalid;
  // Ticks of 100 ns on the scale of engine::Clock::UtcTicks, so one millisecond is 10'000.
  int64_t timeStamp = 0;
  // The archive's own id for a message fetched from history, different from id; GetHistoryMessage
  // takes it to page on from there.
  Text historyId;

  // False when the sender is absent. The whole string is compared, so "platform@localhost/x" with
  // a resource does not match.
  bool isSystem() const { return from && *from == SystemSender; }
  // "ChatMessage: from = ...; to = ...; ..." for logs.
  std::string ToString() const;
};

const char* MsgTypeName(MsgType type);

// The builders scripts use.
class PayloadHelper {
 public:
  static std::shared_ptr<Payload> CreatePayload(const std::shared_ptr<PayloadValueBase>& payloadValue, const Text& meta);
  static std::shared_ptr<TextPayloadVal> CreateTextPayloadValue(const Text& content, const TextMap& contentTranslated);
  static std::shared_ptr<ImagePayloadVal> CreateImagePayloadValue(const Text& mediaUrl, const Text& title,
                                                                  const TextMap& titleTranslated);
  static std::shared_ptr<AudioPayloadVal> CreateAudioPayloadValue(const Text& mediaUrl,
                                                                  const TextMap& mediaUrlTranslated,
                                                                  const Text& content,
                                                                  const TextMap& contentTranslated);
  static std::shared_ptr<VideoPayloadVal> CreateVideoPayloadValue(const Text& mediaUrl);
  static std::shared_ptr<UserDefinedPayloadVal> CreateUserDefinedPayloadValue(const Text& data);
};

}  // namespace KXW::Chat
