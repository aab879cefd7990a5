#include "im/AlertMsgBean.h"

#include "im/ModelDescription.h"
#include "platform/foundation/Json.h"

namespace varsk {

namespace {
void encodeText(platform::Json& coder, const char* key, const std::optional<std::string>& value) {
  if (value) coder[key] = *value;
}

std::optional<std::string> decodeText(const platform::Json& coder, const char* key) {
  auto it = coder.find(key);
  if (it == coder.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}
}  // namespace

void AlertMsgBean::encodeWithCoder(platform::Json& coder) const {
  if (!coder.is_object()) coder = platform::Json::object();
  coder["msgID"] = msgID;
  encodeText(coder, "myID", myID);
  encodeText(coder, "userName", userName);
  if (userData) coder["userData"] = platform::Json::binary(*userData);
  encodeText(coder, "msgTime", msgTime);
  encodeText(coder, "msgReason", msgReason);
  encodeText(coder, "msgType", msgType);
  encodeText(coder, "readTag", readTag);
}

AlertMsgBean AlertMsgBean::initWithCoder(const platform::Json& coder) {
  AlertMsgBean bean;
  if (!coder.is_object()) return bean;
  if (auto it = coder.find("msgID"); it != coder.end() && it->is_number_integer())
    bean.msgID = it->get<int>();
  bean.myID = decodeText(coder, "myID");
  bean.userName = decodeText(coder, "userName");
  if (auto it = coder.find("userData"); it != coder.end() && it->is_binary())
    bean.userData = Bytes(it->get_binary().begin(), it->get_binary().end());
  bean.msgTime = decodeText(coder, "msgTime");
  bean.msgReason = decodeText(coder, "msgReason");
  bean.msgType = decodeText(coder, "msgType");
  bean.readTag = decodeText(coder, "readTag");
  return bean;
}

std::string AlertMsgBean::description() const {
  return "系统通知-->:msgId:" + std::to_string(msgID) + ",userName:" + describeText(userName) +
         ",msgTime:" + describeText(msgTime) + ",msgReason:" + describeText(msgReason) +
         ",msgType:" + describeText(msgType) + ",读取情况:" + describeText(readTag);
}

}  // namespace varsk
