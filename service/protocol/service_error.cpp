#include "service/protocol/service_error.h"

namespace lirato::service {

// Each factory pairs an HTTP status with an err_no. ParameterError prefixes the detail, so
// NothingToReadError's message carries that prefix too.
ServiceError ParameterError(std::string_view detail) {
  return {400, kErrParameter, "参数错误：" + std::string(detail)};
}
ServiceError NothingToReadError() { return ParameterError("tex 中没有可朗读的文字"); }
ServiceError TokenError() { return {401, kErrToken, "令牌无效或已过期"}; }
ServiceError TextTooLongError() { return {413, kErrTextTooLong, "文本过长"}; }
// Shares status 413 and the err_no with TextTooLongError; only the message differs.
ServiceError AudioTooLongError() { return {413, kErrTextTooLong, "文本过长，合成的语音超出时长上限"}; }
ServiceError BusyError() { return {503, kErrBusy, "服务繁忙，请稍后再试"}; }
ServiceError InternalError() { return {500, kErrInternal, "语音合成失败"}; }
ServiceError RequestError(int httpStatus, std::string_view message) {
  return {httpStatus, kErrRequest, std::string(message)};
}

}  // namespace lirato::service
