/*
 * Holds the Boost.Asio thread pool behind a pointer, so the class's header needs no include for
 * it; the destructor's join lets posted work run out first.
 */
#include "venue/blocking_pool.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

namespace orvane::venue {

struct BlockingPool::Impl {
    explicit Impl(std::size_t threads) : pool(threads) {}
    boost::asio::thread_pool pool;
};

BlockingPool::BlockingPool(std::size_t threads) : impl_(std::make_unique<Impl>(threads)) {}

BlockingPool::~BlockingPool() { impl_->pool.join(); }

void BlockingPool::post(std::function<void()> work) { boost::asio::post(impl_->pool, std::move(work)); }

}  // namespace orvane::venue
