class C { function m() { return this.nothere; } }
C().m();
