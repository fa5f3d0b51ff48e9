// An error reply of the speech endpoint: HTTP status, err_no and a short Chinese message,
// sent as {"err_no":..,"err_msg":".."}.
//
//   ServiceError error = ParameterError("spd 应为 0 到 9");  // 400, err_no 501
#pragma once

#include <string>
#include <string_view>

namespace lirato::service {

struct ServiceError {
  int httpStatus = 500;
  int errNo = 500;
  std::string message;
  friend bool operator==(const ServiceError&, const ServiceError&) = default;
};

// err_no values; the numbers follow the vendor convention that the client knows.
inline constexpr int kErrInternal = 500;
inline constexpr int kErrParameter = 501;
inline constexpr int kErrToken = 502;
inline constexpr int kErrTextTooLong = 503;
inline constexpr int kErrBusy = 504;
inline constexpr int kErrRequest = 505;

[[nodiscard]] ServiceError ParameterError(std::string_view detail);   // 400, 501, "参数错误：" + detail
// 400, 501, as an empty tex: a text of white space or of characters with no reading only.
[[nodiscard]] ServiceError NothingToReadError();
[[nodiscard]] ServiceError TokenError();                               // 401, 502
[[nodiscard]] ServiceError TextTooLongError();                         // 413, 503
[[nodiscard]] ServiceError AudioTooLongError();                        // 413, 503
[[nodiscard]] ServiceError BusyError();                                // 503, 504
[[nodiscard]] ServiceError InternalError();                            // 500, 500
// Errors of the HTTP exchange itself (status 400, 404, 405, 413, 415, 431, 501, 503), err_no 505.
[[nodiscard]] ServiceError RequestError(int httpStatus, std::string_view message);

}  // namespace lirato::service
