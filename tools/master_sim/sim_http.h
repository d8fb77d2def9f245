#pragma once

// What the simulator knows of one HTTP request, and the answer it gives. Requests are copied out of
// Qt's request object so an answer can be given later (delays) and the log can keep them.

#include "sim_json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace velta::sim {

using SimHeaders = QList<QPair<QByteArray, QByteArray>>;

struct SimRequestRecord {
    QString method;
    QString path;  // decoded
    QString query; // as sent, percent-encoded
    SimHeaders headers;
    QByteArray body;
    qint64 atMs = 0;

    // The first header of that name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // The path split at "/" with each segment percent-decoded.
    QStringList segments;
    QUrl url; // as the server saw it (the Host header gives its authority)
};

struct SimReply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    SimHeaders headers;
    bool withoutContentLength = false;

    static SimReply json(int status, const bj::object& body);
    static SimReply error(int status, const char* code, const QString& message);
};

} // namespace velta::sim
