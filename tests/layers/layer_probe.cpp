// Links a whole layer and does nothing: the link itself is the check (see CMakeLists.txt).
int main() {
    return 0;
}
