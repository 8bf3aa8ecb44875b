#pragma once

#include "http_test_server.h"

#include <QByteArray>
#include <chrono>

// Handlers for HttpTestServer that fail the way real servers and networks do. Each one
// answers (or does not answer) the request it is given; combine them with a handler of your
// own to misbehave on some requests only.
namespace faulty {

// Reads the request and never answers, keeping the connection open.
HttpTestServer::Handler neverAnswers();

// Sends the response one byte per interval.
HttpTestServer::Handler trickles(const QByteArray& response, std::chrono::milliseconds interval);

// Announces the whole body, sends the first half of it and closes the connection.
HttpTestServer::Handler closesInTheBody(const QByteArray& body);

// Closes the connection without a byte of answer.
HttpTestServer::Handler closesAtOnce();

// Redirects every request to the address it asked for.
HttpTestServer::Handler redirectsToItself();

// Answers 200 with a body of this many bytes, its length announced in the head or not (then
// the body ends when the connection closes).
HttpTestServer::Handler sendsABodyOf(qint64 bytes, bool announced);

// Answers with these bytes, which are not HTTP, and closes the connection.
HttpTestServer::Handler answersNotHttp(const QByteArray& bytes);

} // namespace faulty
