local th = newthread(function() {}); th.call(); th.wakeup();
