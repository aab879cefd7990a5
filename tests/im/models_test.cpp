/*
 * Checks the IM models: new ChatBean, Person and AlertMsgBean values start with zero tags and
 * absent optionals, keyed coding through a Json object keeps each set property and tells a missing
 * key from an empty string, and description() prints every absent value as "(null)".
 */
#include <gtest/gtest.h>

#include "im/AlertMsgBean.h"
#include "im/ChatBean.h"
#include "im/Person.h"
#include "platform/foundation/Json.h"

using varsk::AlertMsgBean;
using varsk::ChatBean;
using varsk::Person;

TEST(IMModelsTest, NewModelsStartAbsentAndZero) {
  ChatBean chat;
  EXPECT_EQ(chat.senderTag, 0);
  EXPECT_EQ(chat.readTag, 0);
  EXPECT_EQ(chat.sendStatusTag, 0);  // being sent, unread
  EXPECT_FALSE(chat.myID || chat.userID || chat.userName || chat.msgTime || chat.msgContentData);
  // Decoding an empty object must equal a default Person, so each missing key decodes to absent
  // rather than to an empty string.
  EXPECT_EQ(Person(), Person::initWithCoder(platform::Json::object()));
  EXPECT_EQ(AlertMsgBean(), AlertMsgBean::initWithCoder(platform::Json::object()));
}

TEST(IMModelsTest, KeyedCodingKeepsEveryPropertyAndTellsAbsentFromEmpty) {
  Person person;
  person.myID = "10001";
  person.groupName = "myfriend";
  person.checkSum = "-5";
  person.userID = "20002";
  person.userName = "";  // empty, not absent
  person.userStatus = "1";
  person.userIP = "-939326975";
  // attribute stays absent
  platform::Json coder;
  person.encodeWithCoder(coder);
  EXPECT_EQ(coder["userIP"], "-939326975");
  Person decoded = Person::initWithCoder(coder);
  EXPECT_EQ(decoded, person);
  EXPECT_EQ(decoded.userName, std::optional<std::string>(""));
  EXPECT_FALSE(decoded.attribute.has_value());

  // Dropping a key after encoding shows that decoding reads only the keys present.
  coder.erase("groupName");
  EXPECT_FALSE(Person::initWithCoder(coder).groupName.has_value());

  AlertMsgBean alert;
  alert.myID = "10001";
  alert.msgID = 17;
  alert.userName = "请求者";
  alert.userData = varsk::Bytes{0, 1, 2, 0xFF};
  alert.msgTime = "1773108000";
  alert.msgReason = "请求者请求添加你为好友，快点击验证吧！";
  alert.msgType = "1";
  alert.readTag = "0";
  platform::Json alertCoder;
  alert.encodeWithCoder(alertCoder);
  EXPECT_EQ(AlertMsgBean::initWithCoder(alertCoder), alert);
  // msgID is a plain number, so a missing key decodes to 0, while the optional userData stays
  // absent and msgTime is kept.
  alertCoder.erase("msgID");
  alertCoder.erase("userData");
  AlertMsgBean partial = AlertMsgBean::initWithCoder(alertCoder);
  EXPECT_EQ(partial.msgID, 0);
  EXPECT_FALSE(partial.userData.has_value());
  EXPECT_EQ(partial.msgTime, alert.msgTime);
}

TEST(IMModelsTest, DescriptionsShowAbsentValuesAsNull) {
  Person person;
  person.userName = "甲";
  EXPECT_EQ(person.description(),
            "person-->:groupName:(null),userName:甲,userId:(null),userStatus:(null),userIP:(null)");
  ChatBean chat;
  chat.msgContentData = varsk::Bytes{0x60, 0x4F, 0x7D, 0x59, 0x00};
  // Bytes print as lowercase hex in groups of four, so five bytes give "<604f7d59 00>", and the
  // chat description ends with a newline.
  EXPECT_NE(chat.description().find(",msgContentData:<604f7d59 00>\n"), std::string::npos);
  AlertMsgBean alert;
  alert.msgID = 3;
  EXPECT_EQ(alert.description(),
            "系统通知-->:msgId:3,userName:(null),msgTime:(null),msgReason:(null),msgType:(null),"
            "读取情况:(null)");
}
