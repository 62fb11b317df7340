/*
 * Keeps one shared list of article numbers behind a mutex. Setting replaces the whole list and
 * reading returns a copy, so no caller holds a reference into the table once the lock is released.
 */
#include "Src/Sensors/ByteFrame/PRX/PRX4968Articles.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex& PRX4968ArticlesLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<int32>& PRX4968ArticleTable()
{
    static std::vector<int32> table;
    return table;
}

}  // namespace

void SetPRX4968CompatibilityArticles(const std::vector<int32>& articles)
{
    std::lock_guard<std::mutex> lock(PRX4968ArticlesLock());
    PRX4968ArticleTable() = articles;
}

std::vector<int32> PRX4968CompatibilityArticles()
{
    std::lock_guard<std::mutex> lock(PRX4968ArticlesLock());
    return PRX4968ArticleTable();
}

bool IsPRX4968CompatibilityArticle(int32 article)
{
    std::lock_guard<std::mutex> lock(PRX4968ArticlesLock());
    // The search is linear, and an empty table matches no article.
    const std::vector<int32>& table = PRX4968ArticleTable();
    return std::find(table.begin(), table.end(), article) != table.end();
}
