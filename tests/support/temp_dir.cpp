/*
 * Creates a uniquely named directory under the system temporary folder. On destruction, it gives
 * the owner full rights on that directory and on the subdirectories it reaches, then removes
 * everything, ignoring errors.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tessarine::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tessarine-test-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place in the string's buffer, so pattern then holds
    // the created path.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary directory");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // Filesystem errors are written here instead of thrown, so cleanup never throws from the
    // destructor.
    std::error_code ignored;
    // Restore permissions a test may have taken away, so everything can go.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_directory(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    // The iterator never yields the root itself, so the root is opened up separately.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace tessarine::test
