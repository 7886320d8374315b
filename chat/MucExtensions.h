/*
 * Declares a stateless set of static methods in two layers: the Create methods return a stanza
 * without sending it, and the methods that take an XmppClient build the matching stanza and send
 * it. Only the enter and leave stanzas turn the room into room/nickname, through OccupantAddress;
 * the others use the room address as given.
 */
#pragma once
// The room stanzas of multi-user chat: enter, leave, member list, subject and role.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <gloox/tag.h>

namespace KXW::Chat {

class XmppClient;

// The numbers are not sent: RoleName turns a role into the word that goes into the stanza.
enum class MucRole : int32_t { None = 0, Moderator = 1, Participant = 2, Visitor = 3 };

class MucExtensions {
 public:
  static constexpr const char* kMucNs = "http://jabber.org/protocol/muc";
  // Namespace of the member list and role requests; entering uses kMucNs.
  static constexpr const char* kAdminNs = "http://jabber.org/protocol/muc#admin";

  // room/nickname, whatever resource room already has.
  static std::string OccupantAddress(const std::string& room, const std::string& nickname);
  // history, when given, replaces the "maxchars 0" child of disableHistory.
  static std::unique_ptr<gloox::Tag> CreateEnterRoomStanza(const std::string& stanzaID, const std::string& room,
                                                           const std::string& nickname,
                                                           const std::optional<std::string>& password,
                                                           bool disableHistory, const gloox::Tag* history = nullptr);
  // Carries no id; LeaveMucRoom adds one.
  static std::unique_ptr<gloox::Tag> CreateLeaveRoomStanza(const std::string& room, const std::string& nickname);
  static std::unique_ptr<gloox::Tag> CreateMemberListQuery(const std::string& room, const std::string& stanzaID);
  static std::unique_ptr<gloox::Tag> CreateSubjectMessage(const std::string& room, const std::string& stanzaID,
                                                          const std::string& title);
  // Unlike the member list query, it draws its own id from XmppClient::NewId, readable from the
  // returned tag.
  static std::unique_ptr<gloox::Tag> CreateRoleChange(const std::string& roomID, const std::string& memberNickName,
                                                      MucRole role);
  // Returns a string literal, so the pointer needs no freeing.
  static const char* RoleName(MucRole role);

  // Offers no custom history: disableHistory alone decides between none and the room's default.
  static void EnterMucRoom(XmppClient& client, const std::string& stanzaID, const std::string& room,
                           const std::string& nickname, const std::optional<std::string>& password,
                           bool disableHistory);
  static void LeaveMucRoom(XmppClient& client, const std::string& stanzaID, const std::string& room,
                           const std::string& nickname);
  static void GetMucRoomMember(XmppClient& client, const std::string& room, const std::string& stanzaID);
  static void ChangeMucRoomTitle(XmppClient& client, const std::string& room, const std::string& stanzaID,
                                 const std::string& title);
  static void ChangeRoleOfMucRoomMember(XmppClient& client, const std::string& roomID,
                                        const std::string& memberNickName, MucRole role);
};

}  // namespace KXW::Chat
