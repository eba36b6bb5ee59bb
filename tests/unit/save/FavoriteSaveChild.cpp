// One favourite save or delete through the app's real save path, for the kill test: the store
// "favorites" as a file in FOLDER, the favourite store on it.
//
//   favorite_save_child FOLDER FD append NUMBER     appends the favourite "fav NUMBER"
//   favorite_save_child FOLDER FD delete NAME       deletes the favourite of that name
//
// A byte goes to FD once the store is read and the save is about to start, another once it is done.

#include "app/save/favoriteStore.h"
#include "platform/store/FileStore.h"

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

void tell(int fd) {
    const char byte = 1;
    if (::write(fd, &byte, 1) != 1)
        ::_exit(4);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5)
        return 2;
    const int fd = std::atoi(argv[2]);
    const std::string op = argv[3];
    const std::string arg = argv[4];
    pv::store::FileStore file(argv[1], std::string(app::favoriteStore::storeName));
    if (!file.problem().empty())
        return 5; // the store as the last save left it must read back whole
    app::favoriteStore favs(file);
    tell(fd);
    bool ok = false;
    if (op == "append") {
        const app::favEntry entry{
            "fav " + arg, "https://h.test/api/vesk.pl?find_ammo=1&gun=rifle&caliber_id=" + arg, "ammo"};
        ok = favs.check(entry.url, entry.name).verdict == app::favoriteStore::verdict::ok &&
             favs.append(entry);
    } else if (op == "delete") {
        ok = favs.removeNamed(arg);
    }
    if (!ok)
        return 3;
    tell(fd);
    return 0;
}
