/*
 * Builds the XML of room requests and sends it through XmppClient. Each Create method returns a
 * tree owned by the caller, with children attached to their parent tags, so a stanza can be
 * inspected without a connection; the methods taking a client build one this way and send it.
 * Requests that expect an answer are iq stanzas and go through SendIq, while presence and message
 * stanzas go through Send.
 */
#include "chat/MucExtensions.h"

#include "chat/XmppClient.h"

namespace KXW::Chat {

std::string MucExtensions::OccupantAddress(const std::string& room, const std::string& nickname) {
  const size_t slash = room.find('/');
  return (slash == std::string::npos ? room : room.substr(0, slash)) + "/" + nickname;
}

std::unique_ptr<gloox::Tag> MucExtensions::CreateEnterRoomStanza(const std::string& stanzaID, const std::string& room,
                                                                 const std::string& nickname,
                                                                 const std::optional<std::string>& password,
                                                                 bool disableHistory, const gloox::Tag* history) {
  auto presence = std::make_unique<gloox::Tag>("presence");
  presence->addAttribute("to", OccupantAddress(room, nickname));
  presence->addAttribute("id", stanzaID);
  auto* x = new gloox::Tag(presence.get(), "x", "xmlns", kMucNs);
  // An absent password adds no element, but an empty one adds an empty password element.
  if (password) new gloox::Tag(x, "password", *password);
  if (history) {
    // addChild takes ownership, so the tree gets a copy and history stays with the caller.
    x->addChild(history->clone());
  } else if (disableHistory) {
    // Zero characters of history asks the room to send none of its past messages.
    new gloox::Tag(x, "history", "maxchars", "0");
  }
  return presence;
}

std::unique_ptr<gloox::Tag> MucExtensions::CreateLeaveRoomStanza(const std::string& room, const std::string& nickname) {
  auto presence = std::make_unique<gloox::Tag>("presence");
  presence->addAttribute("type", "unavailable");
  presence->addAttribute("to", OccupantAddress(room, nickname));
  return presence;
}

std::unique_ptr<gloox::Tag> MucExtensions::CreateMemberListQuery(const std::string& room, const std::string& stanzaID) {
  auto iq = std::make_unique<gloox::Tag>("iq");
  iq->addAttribute("type", "get");
  iq->addAttribute("to", room);
  iq->addAttribute("id", stanzaID);
  auto* query = new gloox::Tag(iq.get(), "query", "xmlns", kAdminNs);
  // Lists one affiliation only; owners and admins are separate affiliations and are not covered by
  // this query.
  new gloox::Tag(query, "item", "affiliation", "member");
  return iq;
}

std::unique_ptr<gloox::Tag> MucExtensions::CreateSubjectMessage(const std::string& room, const std::string& stanzaID,
                                                                const std::string& title) {
  auto message = std::make_unique<gloox::Tag>("message");
  message->addAttribute("type", "groupchat");
  message->addAttribute("to", room);
  message->addAttribute("id", stanzaID);
  // The message has a subject and no body, which is what marks it as a subject change.
  new gloox::Tag(message.get(), "subject", title);
  return message;
}

const char* MucExtensions::RoleName(MucRole role) {
  switch (role) {
    case MucRole::None: return "none";
    case MucRole::Moderator: return "moderator";
    case MucRole::Participant: return "participant";
    case MucRole::Visitor: return "visitor";
  }
  // Reached only by a number cast to MucRole from outside 0 to 3, such as 7.
  return "none";
}

std::unique_ptr<gloox::Tag> MucExtensions::CreateRoleChange(const std::string& roomID,
                                                            const std::string& memberNickName, MucRole role) {
  auto iq = std::make_unique<gloox::Tag>("iq");
  iq->addAttribute("type", "set");
  iq->addAttribute("to", roomID);
  iq->addAttribute("id", XmppClient::NewId());
  auto* query = new gloox::Tag(iq.get(), "query", "xmlns", kAdminNs);
  auto* item = new gloox::Tag(query, "item", "nick", memberNickName);
  // In multi-user chat, setting the role "none" removes the occupant from the room, so
  // MucRole::None works as a kick.
  item->addAttribute("role", RoleName(role));
  return iq;
}

void MucExtensions::EnterMucRoom(XmppClient& client, const std::string& stanzaID, const std::string& room,
                                 const std::string& nickname, const std::optional<std::string>& password,
                                 bool disableHistory) {
  client.Send(CreateEnterRoomStanza(stanzaID, room, nickname, password, disableHistory));
}

void MucExtensions::LeaveMucRoom(XmppClient& client, const std::string& stanzaID, const std::string& room,
                                 const std::string& nickname) {
  auto presence = CreateLeaveRoomStanza(room, nickname);
  // CreateLeaveRoomStanza sets no id, so it is added here.
  presence->addAttribute("id", stanzaID);
  client.Send(std::move(presence));
}

void MucExtensions::GetMucRoomMember(XmppClient& client, const std::string& room, const std::string& stanzaID) {
  // The callback does nothing with the answer; the caller's stanzaID is what identifies it.
  client.SendIq(CreateMemberListQuery(room, stanzaID), [](const gloox::Tag&) {});
}

void MucExtensions::ChangeMucRoomTitle(XmppClient& client, const std::string& room, const std::string& stanzaID,
                                       const std::string& title) {
  client.Send(CreateSubjectMessage(room, stanzaID, title));
}

void MucExtensions::ChangeRoleOfMucRoomMember(XmppClient& client, const std::string& roomID,
                                              const std::string& memberNickName, MucRole role) {
  client.SendIq(CreateRoleChange(roomID, memberNickName, role), [](const gloox::Tag&) {});
}

}  // namespace KXW::Chat
