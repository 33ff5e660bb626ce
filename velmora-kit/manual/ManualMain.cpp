// Writes the manual pages and the bash completion into a folder, at build time:
//   velmora-kit-manual FOLDER VERSION

#include <fstream>
#include <iostream>
#include <string>

#include "velmora-kit/manual/Manual.h"

namespace {

bool Write(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  out.close();
  if (out) return true;
  std::cerr << "velmora-kit-manual: cannot write " << file << "\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: velmora-kit-manual FOLDER VERSION\n";
    return 2;
  }
  const std::string folder = argv[1], version = argv[2];
  const bool written = Write(folder + "/velmora-kit.1", kitmanual::KitManPage(version)) &&
                       Write(folder + "/velmora.1", kitmanual::WindowManPage(version)) &&
                       Write(folder + "/velmora-kit.bash", kitmanual::KitCompletion());
  return written ? 0 : 1;
}
