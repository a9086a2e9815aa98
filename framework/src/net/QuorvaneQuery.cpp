/*
 * Joins the parameters as key=value pairs, encrypts the joined text as a whole and escapes the
 * result so that it can stand in a URL.
 */
#include "Quorvane/QuorvaneQuery.h"

#include "Quorvane/Debugger.h"
#include "Quorvane/Encryptor.h"
#include "Quorvane/Utils.h"

namespace Quorvane {

std::string QuorvaneQuery::Join(const Parameters& parameters) {
    std::string joined;
    for (auto& [key, value] : parameters) joined += key + "=" + value + "&";
    if (!joined.empty()) joined.pop_back();
    return joined;
}

std::string QuorvaneQuery::GetParametar(const Parameters& parameters) {
    std::string error;
    auto cipher = Encryptor::Encrypt(Join(parameters), &error);
    // A failed encryption gives an empty text; the reason goes to the log.
    if (!cipher) {
        Debugger::LogError("QuorvaneQuery.GetParametar encrypt fail : " + error);
        return {};
    }
    return UrlEscape(*cipher);
}

}  // namespace Quorvane
