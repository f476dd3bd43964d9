// placeholder until the tape-time model lands
namespace calculator {}
