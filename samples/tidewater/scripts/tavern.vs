handler openflat()
  @setcursor("hand")
endhandler
