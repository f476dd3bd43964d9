// The test-support library's anchor, so that it exists before any helper of its own is added.
namespace test_support {
int anchor = 0;
}  // namespace test_support
