// Anchor of the framework library, so that it links before any other source exists.
namespace VX {
int FrameworkLibraryAnchor = 0;
}
