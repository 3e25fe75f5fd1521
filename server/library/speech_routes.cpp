/*
 * Registers two GET routes on the library's HTTP service, both behind the caller filter: a token
 * endpoint and a text-to-speech endpoint. The token route gives a fresh random token for the
 * client_credentials grant and refuses any other grant with 400. The speech route checks text and
 * voice through ReadSpeechAsk, hands them to the shared synthesizer, and sends MP3 bytes on
 * success or a JSON error otherwise.
 */
#include "server/library/speech_routes.h"

#include <random>
#include <string>

#include "server/library/search_answer.h"

namespace quilla::server::library {
namespace {

constexpr const char* kJson = "application/json; charset=utf-8";
// Thirty days in seconds: 30 × 24 × 3600 = 2592000, the expires_in every token reply carries.
constexpr int kTokenLifetimeSeconds = 30 * 24 * 3600;

// Errors in the speech service's own shape; the server looks only for "audio/mp3".
void SpeechError(const http::Request& request, http::Response& response, int status, int code,
                 const std::string& why) {
  SendBytes(request, response,
            "{\"err_no\":" + std::to_string(code) + ",\"err_msg\":" + JsonString(why) + "}", kJson);
  response.status = status;
}

// 32 random hexadecimal digits. Tokens are not checked later: every caller is this
// computer, and a token only has to look like one.
std::string NewToken() {
  // Seeded once per thread from random_device, so concurrent requests never share generator state.
  thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 32; ++i) token += kHex[random() % 16];
  return token;
}

}  // namespace

void AddSpeechRoutes(http::HttpServer& service, std::shared_ptr<SpeechSynthesizer> synthesizer,
                     CallerFilter allowed) {
  service.Get(R"(/oauth/2\.0/token)",
              ForCallers(allowed, [](const http::Request& request, http::Response& response) {
                if (request.Param("grant_type") != "client_credentials") {
                  SendBytes(request, response,
                            "{\"error\":\"unsupported_grant_type\",\"error_description\":"
                            "\"grant_type must be client_credentials\"}",
                            kJson);
                  response.status = 400;
                  return;
                }
                SendBytes(request, response,
                          "{\"access_token\":\"" + NewToken() +
                              "\",\"expires_in\":" + std::to_string(kTokenLifetimeSeconds) + "}",
                          kJson);
              }));

  service.Get("/text2audio", ForCallers(allowed, [synthesizer](const http::Request& request,
                                                               http::Response& response) {
                auto ask = ReadSpeechAsk(request.Param("tex"), request.Param("per"));
                if (const auto* refusal = std::get_if<SpeechRefusal>(&ask)) {
                  return SpeechError(request, response, 400, refusal->code, refusal->why);
                }
                const SpeechAsk& speech = std::get<SpeechAsk>(ask);
                // A synthesis that returns no value becomes a 503 with err_no 503, so a failed
                // request never gets an audio/mp3 reply.
                std::optional<std::string> mp3 = synthesizer->Synthesize(speech.text, speech.voice);
                if (!mp3)
                  return SpeechError(request, response, 503, 503, "speech synthesis failed");
                SendBytes(request, response, std::move(*mp3), "audio/mp3");
              }));
}

}  // namespace quilla::server::library
