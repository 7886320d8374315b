#pragma once
// Message archive queries (urn:xmpp:mam:2 with data forms and result-set
// paging), and the archive's element types declared to the XMPP library.
#include <cstdint>
#include <memory>
#include <string>

#include <gloox/stanzaextension.h>
#include <gloox/tag.h>

namespace gloox {
class ClientBase;
}

namespace KXW::Chat {

class XmppClient;

inline constexpr const char* kMamNs = "urn:xmpp:mam:2";

// <query xmlns='urn:xmpp:mam:2' queryid='...'/>, possibly holding a data form.
class MamQuery : public gloox::StanzaExtension {
 public:
  static constexpr int Type = gloox::ExtUser + 31;
  explicit MamQuery(const gloox::Tag* tag = nullptr);
  std::string QueryID;
  const std::string& filterString() const override;
  gloox::StanzaExtension* newInstance(const gloox::Tag* tag) const override { return new MamQuery(tag); }
  gloox::Tag* tag() const override;
  gloox::StanzaExtension* clone() const override { return new MamQuery(*this); }
};

// <result xmlns='urn:xmpp:mam:2' queryid='...' id='...'>: one archived message of a query.
class Result : public gloox::StanzaExtension {
 public:
  static constexpr int Type = gloox::ExtUser + 32;
  explicit Result(const gloox::Tag* tag = nullptr);
  std::string ID;
  std::string queryid;
  const std::string& filterString() const override;
  gloox::StanzaExtension* newInstance(const gloox::Tag* tag) const override { return new Result(tag); }
  gloox::Tag* tag() const override;
  gloox::StanzaExtension* clone() const override { return new Result(*this); }
};

// <archived xmlns='urn:xmpp:mam:tmp' id='...'/>: the archive's id on a live message.
class Archived : public gloox::StanzaExtension {
 public:
  static constexpr int Type = gloox::ExtUser + 33;
  explicit Archived(const gloox::Tag* tag = nullptr);
  std::string ID;
  const std::string& filterString() const override;
  gloox::StanzaExtension* newInstance(const gloox::Tag* tag) const override { return new Archived(tag); }
  gloox::Tag* tag() const override;
  gloox::StanzaExtension* clone() const override { return new Archived(*this); }
};

class MamExtensions {
 public:
  // The archive's element types, for the library's element factory.
  static void Register(gloox::ClientBase& client);

  // By archive id: after it when afterThisMessage, else before it.
  static std::unique_ptr<gloox::Tag> CreateQueryArchiveIq(const std::string& with, const std::string& messageID,
                                                          bool afterThisMessage, int32_t count,
                                                          const std::string& queryID, const std::string& stanzaID);
  // By time (ticks, UTC): the first page from it when afterTimeStamp, else the last page before it.
  static std::unique_ptr<gloox::Tag> CreateQueryArchiveIq(const std::string& with, int64_t timeStamp,
                                                          bool afterTimeStamp, int32_t count,
                                                          const std::string& queryID, const std::string& stanzaID);
  // The answers come back through the receive queue, matched by stanzaID.
  static void QueryArchive(XmppClient& client, const std::string& with, const std::string& messageID,
                           bool afterThisMessage, int32_t count, const std::string& queryID,
                           const std::string& stanzaID);
  static void QueryArchive(XmppClient& client, const std::string& with, int64_t timeStamp, bool afterTimeStamp,
                           int32_t count, const std::string& queryID, const std::string& stanzaID);
  static void RequestSupportedQueryField(XmppClient& client);

  // The address a query about `with` goes to: a "reserved|" partner itself,
  // else none (the user's own archive).
  static std::string ArchiveOf(const std::string& with);

  // "yyyy-MM-ddTHH:mm:ss.fffZ"
  static std::string FormatTime(int64_t ticks);
};

}  // namespace KXW::Chat
