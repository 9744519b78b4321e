#include <string>
#include <vector>

#include "platform/host/host.h"
#include "run/startup.h"

int main(int argc, char** argv) {
  std::vector<std::string> words = host_arguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return run_datvista(static_cast<int>(words.size()), pointers.data());
}
