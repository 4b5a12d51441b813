// Boost.Asio's and Boost.Beast's own code (the parts that are no templates),
// compiled once here instead of again in every unit that includes them. The
// units see only its declarations, as the asio_beast target's switches
// BOOST_ASIO_SEPARATE_COMPILATION and BOOST_BEAST_SEPARATE_COMPILATION ask.
#include <boost/asio/impl/src.hpp>
#include <boost/beast/src.hpp>
