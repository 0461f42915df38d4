#pragma once
// The serve command's options beyond parsing: the address to listen on and
// which of the tool's settings a service may set for every job.

#include <string>

#include "settings.h"

namespace segra::serve {

struct ListenAddress {
  std::string host;  // without the brackets of an IPv6 address
  int port = 0;
};

// "127.0.0.1:8080", "[::1]:8080", "localhost:0"; false with why otherwise.
bool ParseListen(const std::string& text, ListenAddress& address, std::string& why);

// Only loopback addresses keep the service to this machine.
bool IsLoopback(const std::string& host);

// A service sets run settings for every job (effort, limits, search): not
// lengths, whose decimals are each job's own, nor the unit or the decimals.
bool ServiceSetting(const io::SettingSpec& spec);

}  // namespace segra::serve
