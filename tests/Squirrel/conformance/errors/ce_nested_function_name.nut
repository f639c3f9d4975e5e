function a.b.c() {}
