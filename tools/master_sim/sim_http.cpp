/*
 * Looks up headers in a copied request and builds JSON replies, with error() going through json()
 * so that both kinds are put together the same way.
 */
#include "sim_http.h"

namespace velta::sim {

// An empty result can also mean a header sent with an empty value; hasHeader tells the two apart.
QByteArray SimRequestRecord::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

bool SimRequestRecord::hasHeader(const QByteArray& name) const {
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

SimReply SimReply::json(int status, const bj::object& body) {
    SimReply reply;
    reply.status = status;
    reply.body = toBytes(body);
    return reply;
}

SimReply SimReply::error(int status, const char* code, const QString& message) {
    return json(status, {{"success", false}, {"error_code", code}, {"message", toJson(message)}});
}

} // namespace velta::sim
