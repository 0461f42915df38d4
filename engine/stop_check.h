#pragma once
// A question a long search asks between its steps: true when it must end now
// (a stop request, a time limit). Whatever it stops keeps what it has proven.

namespace segra {

struct StopCheck {
  bool (*callback)(void* data) = nullptr;
  void* data = nullptr;
  bool operator()() const { return callback && callback(data); }
};

}  // namespace segra
