print(-"a");
