#pragma once
// Search and replace through two input boxes; the texts are remembered
// between uses.

#include <string>

namespace stankopis::ui {

class OperationHost;

class SearchReplaceController {
 public:
  explicit SearchReplaceController(OperationHost& host) : host_(host) {}
  void Run();

 private:
  OperationHost& host_;
  std::string searchText_;  // Windows-1251 bytes
  std::string replacementText_;
};

}  // namespace stankopis::ui
