base.x();
