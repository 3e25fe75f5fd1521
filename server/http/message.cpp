/*
 * Lookups scan the field vectors in order and take the first match. Header names compare
 * ASCII-case-insensitively, parameter names exactly. A missing field yields "", so HasHeader tells
 * absent from empty.
 */
#include "server/http/message.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace quilla::server::http {
namespace {

// Sizes are compared first; the cast to unsigned char keeps tolower defined for bytes above 127.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A template so that const lookups and SetHeader, which writes through the iterator, share one
// search.
template <typename Fields>
auto FindField(Fields& fields, std::string_view name, bool any_case) {
  return std::find_if(fields.begin(), fields.end(), [&](const auto& field) {
    return any_case ? SameName(field.first, name) : field.first == name;
  });
}

}  // namespace

std::string Request::Param(std::string_view name) const {
  const auto found = FindField(params, name, false);
  return found == params.end() ? std::string() : found->second;
}

std::string Request::Header(std::string_view name) const {
  const auto found = FindField(headers, name, true);
  return found == headers.end() ? std::string() : found->second;
}

bool Request::HasHeader(std::string_view name) const {
  return FindField(headers, name, true) != headers.end();
}

FileBody::~FileBody() {
  // After Release fd_ is -1, so a descriptor that was handed over is not closed twice.
  if (fd_ >= 0) ::close(fd_);
}

// Only the first match is replaced, and it keeps its place and its spelling:
// SetHeader("content-type", v) over "Content-Type" still sends "Content-Type".
void Response::SetHeader(std::string_view name, std::string value) {
  const auto found = FindField(headers, name, true);
  if (found != headers.end()) {
    found->second = std::move(value);
  } else {
    headers.emplace_back(std::string(name), std::move(value));
  }
}

std::string Response::Header(std::string_view name) const {
  const auto found = FindField(headers, name, true);
  return found == headers.end() ? std::string() : found->second;
}

}  // namespace quilla::server::http
