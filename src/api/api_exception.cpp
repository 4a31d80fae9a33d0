/*
 * Fills both texts of the error, what() in UTF-8 and message(), from the same sanitized wording.
 */
#include "api/api_exception.h"

#include "util/error_wording.h"

ApiException::ApiException(const QString &message, std::optional<int> code)
    : std::runtime_error(sanitizeClientFacingText(message).toStdString()),
      _message(sanitizeClientFacingText(message)), _code(code)
{
}
