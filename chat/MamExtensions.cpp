/*
 * Builds archive queries as XML trees and hands them to XmppClient, and defines the stanza
 * extensions that let gloox recognise archive elements. Both CreateQueryArchiveIq overloads let
 * Start make the iq, query and form, then add their own time field or paging element with the help
 * of ResultSet; QueryArchive sends the finished tree. Register has to run on a client before the
 * library can parse those elements into MamQuery, Result and Archived.
 */
#include "chat/MamExtensions.h"

#include <gloox/clientbase.h>

#include "chat/XmppClient.h"
#include "engine/text/DateTime.h"

namespace KXW::Chat {
namespace {

constexpr const char* kDataNs = "jabber:x:data";
constexpr const char* kRsmNs = "http://jabber.org/protocol/rsm";
constexpr const char* kReserved = "reserved|";

// Appends a var/value pair to form. A gloox tag built with a parent belongs to that parent, so the
// returned pointer is borrowed and nothing here is deleted by hand.
gloox::Tag* Field(gloox::Tag* form, const std::string& var, const std::string& value, const char* type = nullptr) {
  auto* field = new gloox::Tag(form, "field");
  field->addAttribute("var", var);
  if (type) field->addAttribute("type", type);
  new gloox::Tag(field, "value", value);
  return field;
}

// The IQ, its query and its form; a "reserved|" partner is the address itself.
struct Query {
  // Owns the whole tree; query and form point into it and stay valid when iq is moved, but not
  // after the tag is destroyed.
  std::unique_ptr<gloox::Tag> iq;
  gloox::Tag* query;
  gloox::Tag* form;
};

Query Start(const std::string& with, const std::string& queryID, const std::string& stanzaID) {
  Query q;
  q.iq = std::make_unique<gloox::Tag>("iq");
  q.iq->addAttribute("type", "set");
  q.iq->addAttribute("id", stanzaID);
  q.query = new gloox::Tag(q.iq.get(), "query", "xmlns", kMamNs);
  q.query->addAttribute("queryid", queryID);
  q.form = new gloox::Tag(q.query, "x", "xmlns", kDataNs);
  q.form->addAttribute("type", "submit");
  Field(q.form, "FORM_TYPE", kMamNs, "hidden");
  // A reserved partner is put in the iq's "to" attribute and gets no "with" field; "bob@localhost"
  // gets the "with" field and no "to".
  if (const std::string archive = MamExtensions::ArchiveOf(with); !archive.empty()) {
    q.iq->addAttribute("to", archive);
  } else {
    Field(q.form, "with", with);
  }
  return q;
}

// Adds the page size; the caller hangs "after" or "before" on the returned set to choose the
// direction.
gloox::Tag* ResultSet(gloox::Tag* query, int32_t count) {
  auto* set = new gloox::Tag(query, "set", "xmlns", kRsmNs);
  new gloox::Tag(set, "max", std::to_string(count));
  return set;
}

}  // namespace

std::string MamExtensions::ArchiveOf(const std::string& with) {
  // rfind from position 0 can match only at the start, so this is a prefix test: a partner that
  // merely contains "reserved|" further on gives an empty string.
  return with.rfind(kReserved, 0) == 0 ? with : std::string();
}

MamQuery::MamQuery(const gloox::Tag* tag) : gloox::StanzaExtension(Type) {
  // Register passes no tag: that prototype keeps an empty id and serves for its filter and
  // newInstance.
  if (tag) QueryID = tag->findAttribute("queryid");
}
const std::string& MamQuery::filterString() const {
  // Spells out the value of kMamNs, so the two must change together.
  static const std::string filter = "/iq/query[@xmlns='urn:xmpp:mam:2']";
  return filter;
}
gloox::Tag* MamQuery::tag() const {
  auto* t = new gloox::Tag("query", "xmlns", kMamNs);
  if (!QueryID.empty()) t->addAttribute("queryid", QueryID);
  return t;
}

Result::Result(const gloox::Tag* tag) : gloox::StanzaExtension(Type) {
  if (tag) {
    ID = tag->findAttribute("id");
    queryid = tag->findAttribute("queryid");
  }
}
const std::string& Result::filterString() const {
  static const std::string filter = "/message/result[@xmlns='urn:xmpp:mam:2']";
  return filter;
}
gloox::Tag* Result::tag() const {
  auto* t = new gloox::Tag("result", "xmlns", kMamNs);
  t->addAttribute("id", ID);
  t->addAttribute("queryid", queryid);
  return t;
}

Archived::Archived(const gloox::Tag* tag) : gloox::StanzaExtension(Type) {
  if (tag) ID = tag->findAttribute("id");
}
const std::string& Archived::filterString() const {
  static const std::string filter = "/message/archived[@xmlns='urn:xmpp:mam:tmp']";
  return filter;
}
gloox::Tag* Archived::tag() const {
  auto* t = new gloox::Tag("archived", "xmlns", "urn:xmpp:mam:tmp");
  t->addAttribute("id", ID);
  return t;
}

void MamExtensions::Register(gloox::ClientBase& client) {
  client.registerStanzaExtension(new MamQuery());
  client.registerStanzaExtension(new Result());
  client.registerStanzaExtension(new Archived());
}

std::string MamExtensions::FormatTime(int64_t ticks) {
  // The quotes make T and Z literal text. Nothing here converts the time, so ticks must already be
  // UTC for the Z to be true.
  return engine::text::FormatDateTime(ticks, "yyyy-MM-dd'T'HH:mm:ss.fff'Z'");
}

std::unique_ptr<gloox::Tag> MamExtensions::CreateQueryArchiveIq(const std::string& with, const std::string& messageID,
                                                                bool afterThisMessage, int32_t count,
                                                                const std::string& queryID,
                                                                const std::string& stanzaID) {
  Query q = Start(with, queryID, stanzaID);
  new gloox::Tag(ResultSet(q.query, count), afterThisMessage ? "after" : "before", messageID);
  // q.iq is a member, not a local variable, so it needs the explicit move to leave the function.
  return std::move(q.iq);
}

std::unique_ptr<gloox::Tag> MamExtensions::CreateQueryArchiveIq(const std::string& with, int64_t timeStamp,
                                                                bool afterTimeStamp, int32_t count,
                                                                const std::string& queryID,
                                                                const std::string& stanzaID) {
  const std::string time = FormatTime(timeStamp);
  Query q = Start(with, queryID, stanzaID);
  // The field only bounds the time; with "start" alone the page begins at the oldest match.
  Field(q.form, afterTimeStamp ? "start" : "end", time);
  gloox::Tag* set = ResultSet(q.query, count);
  if (!afterTimeStamp) new gloox::Tag(set, "before");  // the last page: the newest before the time
  return std::move(q.iq);
}

void MamExtensions::QueryArchive(XmppClient& client, const std::string& with, const std::string& messageID,
                                 bool afterThisMessage, int32_t count, const std::string& queryID,
                                 const std::string& stanzaID) {
  client.SendIq(CreateQueryArchiveIq(with, messageID, afterThisMessage, count, queryID, stanzaID),
                [](const gloox::Tag&) {});
}

void MamExtensions::QueryArchive(XmppClient& client, const std::string& with, int64_t timeStamp, bool afterTimeStamp,
                                 int32_t count, const std::string& queryID, const std::string& stanzaID) {
  client.SendIq(CreateQueryArchiveIq(with, timeStamp, afterTimeStamp, count, queryID, stanzaID),
                [](const gloox::Tag&) {});
}

// The id is made here and not returned, and the callback is empty, so the caller learns nothing of
// the answer from this call.
void MamExtensions::RequestSupportedQueryField(XmppClient& client) {
  auto iq = std::make_unique<gloox::Tag>("iq");
  iq->addAttribute("type", "get");
  iq->addAttribute("id", XmppClient::NewId());
  new gloox::Tag(iq.get(), "query", "xmlns", kMamNs);
  client.SendIq(std::move(iq), [](const gloox::Tag&) {});
}

}  // namespace KXW::Chat
